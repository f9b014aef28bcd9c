// SPDX-License-Identifier: GPL-3.0-or-later
// Switches the process's C locale to one with a decimal comma, as some hosts
// do, and restores the previous one when it goes out of scope.
#pragma once
#include <clocale>
#include <string>

namespace hztest {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() : previous_(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr) {
                name_ = name;
                break;
            }
    }
    ~DecimalCommaLocale() { restore(); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Null when no such locale is installed.
    const char* name() const { return name_; }
    void restore() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
    const char* name_ = nullptr;
};

} // namespace hztest

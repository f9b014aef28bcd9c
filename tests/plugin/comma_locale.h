// SPDX-License-Identifier: GPL-3.0-or-later
// A global locale with a decimal comma and digit grouping, as a host may set
// one, for the texts the editor parses: they must not follow it.
#pragma once
#include <locale>
#include <string>

namespace hztest {

struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Runs f with the comma locale as the global C++ locale.
template <class F>
auto withCommaLocale(F f)
{
    struct Restore {
        std::locale previous;
        ~Restore() { std::locale::global(previous); }
    } restore{std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))};
    return f();
}

} // namespace hztest

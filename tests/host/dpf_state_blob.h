// SPDX-License-Identifier: GPL-3.0-or-later
// The state blob that DPF's CLAP wrapper saves and loads: NUL-separated text
// fields, an optional "__dpf_program__" pair first, then the states between
// "__dpf_state_begin__" and "__dpf_state_end__", then the input parameters by
// symbol between "__dpf_parameters_begin__" and "__dpf_parameters_end__", and a
// final 0xFE byte (followed by one NUL). A host sets single states by loading
// a blob that holds just them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hzhost {

struct DpfStateBlob {
    std::optional<int> program;
    std::vector<std::pair<std::string, std::string>> states;
    std::vector<std::pair<std::string, std::string>> parameters;

    DpfStateBlob& state(const std::string& key, const std::string& value);
    DpfStateBlob& parameter(const std::string& symbol, const std::string& value);

    std::string serialize() const;
    // Throws std::runtime_error when the blob does not have the layout above.
    static DpfStateBlob parse(const std::string& blob);

    // Null when absent.
    const std::string* findState(const std::string& key) const;
    const std::string* findParameter(const std::string& symbol) const;
};

} // namespace hzhost

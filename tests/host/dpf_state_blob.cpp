// SPDX-License-Identifier: GPL-3.0-or-later
#include "dpf_state_blob.h"

#include <stdexcept>

namespace hzhost {

namespace {

constexpr const char kProgram[] = "__dpf_program__";
constexpr const char kStateBegin[] = "__dpf_state_begin__";
constexpr const char kStateEnd[] = "__dpf_state_end__";
constexpr const char kParamsBegin[] = "__dpf_parameters_begin__";
constexpr const char kParamsEnd[] = "__dpf_parameters_end__";

// Each field is its text followed by one NUL. Text that itself holds a NUL would split into two
// fields when parsed.
void field(std::string& out, const std::string& text)
{
    out += text;
    out.push_back('\0');
}

} // namespace

DpfStateBlob& DpfStateBlob::state(const std::string& key, const std::string& value)
{
    states.emplace_back(key, value);
    return *this;
}

DpfStateBlob& DpfStateBlob::parameter(const std::string& symbol, const std::string& value)
{
    parameters.emplace_back(symbol, value);
    return *this;
}

// Sections are written only when present, in the order program, states, parameters, which is the
// order parse accepts. An empty states vector writes no state markers at all.
std::string DpfStateBlob::serialize() const
{
    std::string out;
    if (program) {
        field(out, kProgram);
        field(out, std::to_string(*program));
    }
    if (!states.empty()) {
        field(out, kStateBegin);
        for (const auto& [key, value] : states) {
            field(out, key);
            field(out, value);
        }
        field(out, kStateEnd);
    }
    if (!parameters.empty()) {
        field(out, kParamsBegin);
        for (const auto& [symbol, value] : parameters) {
            field(out, symbol);
            field(out, value);
        }
        field(out, kParamsEnd);
    }
    out.push_back('\xfe');
    out.push_back('\0');
    return out;
}

// Everything before the first 0xFE byte is split into NUL-terminated fields. A small section
// machine then reads those fields in order.
DpfStateBlob DpfStateBlob::parse(const std::string& blob)
{
    const size_t end = blob.find('\xfe');
    if (end == std::string::npos)
        throw std::runtime_error("state blob without terminator");

    std::vector<std::string> fields;
    for (size_t pos = 0; pos < end;) {
        const size_t nul = blob.find('\0', pos);
        // A field must end with its NUL before the terminator. Text running up to the 0xFE byte is
        // rejected.
        if (nul == std::string::npos || nul > end)
            throw std::runtime_error("unterminated field in state blob");
        fields.push_back(blob.substr(pos, nul - pos));
        pos = nul + 1;
    }

    DpfStateBlob result;
    // Start may take a program, then states, then parameters, with each section optional. After
    // the parameters end marker the state is Done, and any further field throws. For example,
    // program then parameters is accepted, but states after parameters is not.
    enum class Section { Start, Between, States, Params, Done } section = Section::Start;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (f == kStateBegin && (section == Section::Start || section == Section::Between)) {
            section = Section::States;
        } else if (f == kStateEnd && section == Section::States) {
            section = Section::Between;
        } else if (f == kParamsBegin && (section == Section::Start || section == Section::Between)) {
            section = Section::Params;
        } else if (f == kParamsEnd && section == Section::Params) {
            section = Section::Done;
        } else if (i + 1 < fields.size() && f == kProgram && section == Section::Start) {
            result.program = std::stoi(fields[++i]);
            section = Section::Between;
        } else if (i + 1 < fields.size() && section == Section::States) {
            result.states.emplace_back(f, fields[++i]);
        } else if (i + 1 < fields.size() && section == Section::Params) {
            result.parameters.emplace_back(f, fields[++i]);
        } else {
            throw std::runtime_error("unexpected field in state blob: " + f);
        }
    }
    return result;
}

// The search is linear and returns the first match if a key repeats. The pointer refers into
// states and becomes invalid if that vector grows.
const std::string* DpfStateBlob::findState(const std::string& key) const
{
    for (const auto& [k, v] : states)
        if (k == key)
            return &v;
    return nullptr;
}

// This works like findState, over the parameters vector.
const std::string* DpfStateBlob::findParameter(const std::string& symbol) const
{
    for (const auto& [k, v] : parameters)
        if (k == symbol)
            return &v;
    return nullptr;
}

} // namespace hzhost

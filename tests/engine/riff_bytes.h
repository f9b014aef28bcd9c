// SPDX-License-Identifier: GPL-3.0-or-later
// RIFF files put together byte by byte, for the tests of WAV reading.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/engine/test_files.h"

namespace hztest {

// One chunk: id, body size, body, and the pad byte after an odd body unless
// `pad` is false.
inline Bytes chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes b;
    appendText(b, id);
    append32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1)
        b.push_back(0);
    return b;
}

// The RIFF header of the form type `form` and then the chunks; the declared
// size is the true one plus `sizeLie`.
inline Bytes riff(const std::vector<Bytes>& chunks, const char* form = "WAVE", int64_t sizeLie = 0) {
    Bytes b;
    appendText(b, "RIFF");
    size_t total = 4;
    for (const auto& c : chunks)
        total += c.size();
    append32(b, static_cast<uint32_t>(static_cast<int64_t>(total) + sizeLie));
    appendText(b, form);
    for (const auto& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

} // namespace hztest

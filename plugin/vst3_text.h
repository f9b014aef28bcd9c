// SPDX-License-Identifier: GPL-3.0-or-later
// Texts between the VST3 wrapper and its host or editor. VST3 carries every
// text as UTF-16 (in int16_t units); the plug-in and the editor speak UTF-8.
// Song and export paths travel this way between the editor and the plug-in,
// so the conversion has to be exact both ways: every character, surrogate
// pairs included, and lengths counted in UTF-16 units. Malformed input is
// repaired to U+FFFD instead of dropped, so no unit is ever left unwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hzvst3 {

// UTF-16 of a NUL-terminated UTF-8 text (null gives an empty string); its
// size() is the length in UTF-16 units a receiver has to make room for.
std::u16string toUtf16(const char* text);

// Writes `text` into `dst`, a field of `capacity` UTF-16 units, always
// NUL-terminated. A text too long for the field is cut before the last
// character that does not fit whole, never inside a surrogate pair.
void copyToUtf16(int16_t* dst, const char* text, size_t capacity);

// UTF-8 of a UTF-16 text of at most `length` units, ending earlier at a NUL
// unit; unpaired surrogates become U+FFFD. Null gives an empty string.
std::string toUtf8(const int16_t* text, size_t length);
// The same for a NUL-terminated text.
std::string toUtf8(const int16_t* text);

// As a C string for the wrapper's calls; the pointer lives as long as the
// returned object.
inline const int16_t* units(const std::u16string& text)
{
    return reinterpret_cast<const int16_t*>(text.c_str());
}

} // namespace hzvst3

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace platform {

// UTF-8 to UTF-16 of a NUL-terminated text, never failing: every malformed
// sequence (stray or missing continuation bytes, overlong forms, surrogates,
// values above U+10FFFF) becomes one U+FFFD per maximal ill-formed subpart.
// A null pointer or an empty text gives an empty result.
std::u16string utf8ToUtf16(const char* text);

// The same conversion, refusing instead of repairing: false (and `out`
// cleared) when the text holds any malformed sequence. An empty text is
// valid and converts to an empty string; a null pointer is refused.
bool utf8ToUtf16Strict(const char* text, std::u16string& out);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

} // namespace platform

/*
 * Makes every non-ASCII character of a UTF-8 text typable by giving it a keycode of its own. The
 * text is decoded into code points, each is turned into an X keysym, and the keyboard map is
 * scanned once for keycodes with no symbols. Each character that no key produces yet takes the
 * next free keycode, in text order. A short wait follows so that clients can take in the new map
 * before any typing starts.
 */
#include "typing_keymap.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <vector>

namespace hzwin {

namespace {

// The code points of a UTF-8 text (invalid bytes are skipped).
std::vector<unsigned long> codePoints(const std::string& text)
{
    std::vector<unsigned long> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte alone; continuation bytes are not checked.
        // For "ñ", the bytes C3 B1 give C3 >> 5 == 6, so the length is 2.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // An unknown lead byte, or a sequence running past the end, skips one byte and resyncs on
        // the next.
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        // The lead keeps 7 - length payload bits. Tracing C3 B1: C3 & 0x1F = 3, then (3 << 6) |
        // 0x31 = 0xF1.
        unsigned long cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        points.push_back(cp);
        i += length;
    }
    return points;
}

// X keysyms: Latin-1 characters are their own keysym, others are 0x01000000 + code point.
KeySym keysymOf(unsigned long cp)
{
    // Code point 0xF1 gives keysym 0xF1, and U+20AC gives 0x010020AC. Values below 0xA0 would also
    // take the offset form, but the caller skips ASCII.
    return cp >= 0xA0 && cp <= 0xFF ? static_cast<KeySym>(cp) : static_cast<KeySym>(0x01000000ul | cp);
}

} // namespace

bool bindKeysForText(Display* display, const std::string& text)
{
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int perCode = 0;
    // The map holds perCode keysyms for each keycode, row after row, starting at minCode; index
    // [code * perCode + level].
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (map == nullptr)
        return false;
    // A keycode counts as taken when any of its levels holds a symbol.
    std::vector<bool> used(static_cast<size_t>(maxCode - minCode + 1), false);
    for (size_t code = 0; code < used.size(); ++code)
        for (int level = 0; level < perCode; ++level)
            if (map[code * static_cast<size_t>(perCode) + static_cast<size_t>(level)] != NoSymbol)
                used[code] = true;
    XFree(map);

    bool changed = false;
    size_t next = 0;
    for (const unsigned long cp : codePoints(text)) {
        if (cp < 0x80)
            continue;
        KeySym sym = keysymOf(cp);
        // A keysym that some key already produces needs no binding.
        if (XKeysymToKeycode(display, sym) != 0)
            continue;
        // next only moves forward, so each keycode is handed out at most once per call.
        while (next < used.size() && used[next])
            ++next;
        // Running out returns false, but bindings already made in this call remain in the map.
        if (next == used.size())
            return false;
        used[next] = true;
        // The same symbol with and without Shift, so a held modifier cannot change it.
        KeySym both[2] = {sym, sym};
        // One keycode with two keysyms per code, so levels 0 and 1 are both set.
        XChangeKeyboardMapping(display, minCode + static_cast<int>(next), 2, both, 1);
        // Waits until the server has applied this change before the next one is made.
        XSync(display, False);
        changed = true;
    }
    // The pause is paid only when the map actually changed.
    if (changed)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

} // namespace hzwin

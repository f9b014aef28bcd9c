// Typing text that the keyboard map lacks (á, ñ, ¿ ...) with xdotool. For
// such a character xdotool changes the keyboard map just before the key
// press, and a GTK dialog sometimes reads that press before it has seen the
// new map, losing the character. Binding every such character to a free
// keycode beforehand lets xdotool type it like any other key.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace hzwin {

// Binds each character of the UTF-8 `text` that no key produces yet to a
// keycode without symbols, and waits until clients have had time to see the
// new map. Returns false when the keycodes ran out.
bool bindKeysForText(Display* display, const std::string& text);

} // namespace hzwin

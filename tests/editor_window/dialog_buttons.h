// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons that open the editor's file dialogs, as canvas points, the
// dialogs' titles, and the colours a button shows: shared by the window tests
// that drive those dialogs or look at the buttons.
#pragma once

#include <cstdint>

namespace hzwin {

struct Point {
    float x, y;
};
constexpr Point kLoadButton{130.0f, 120.0f};
constexpr Point kExportWavButton{652.0f, 641.0f};
constexpr Point kExportCutsButton{852.0f, 641.0f};
constexpr Point kDragOutButton{670.0f, 530.0f};

constexpr const char* kLoadTitle = "Cargar cancion WAV o MP3";
constexpr const char* kExportTitle = "Exportar propuesta WAV";
constexpr const char* kCutsTitle = "Exportar cortes a una carpeta NUEVA";

// A button's colour, highlighted (as the drag-out button once it offers an
// exported file) and plain.
constexpr uint32_t kHighlightedButton = 0x5B3C21; // 91, 60, 33
constexpr uint32_t kPlainButton = 0x232D3A;       // 35, 45, 58

} // namespace hzwin

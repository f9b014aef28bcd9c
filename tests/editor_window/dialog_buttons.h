// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons that open the editor's file dialogs, as canvas points, and the
// dialogs' titles: shared by the window tests that drive those dialogs.
#pragma once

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

} // namespace hzwin

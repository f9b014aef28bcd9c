// SPDX-License-Identifier: GPL-3.0-or-later
// What decoding MP3 bytes comes to, and the messages it may be refused with.
#pragma once
#include <stdexcept>
#include <string>

#include "engine/audio_import.h"
#include "tests/engine/test_files.h"

namespace hztest {

inline const std::string kMp3Invalid = "MP3 invalido o danado.";
inline const std::string kMp3Unsupported = "MP3 no admitido: mono/estereo, 16-96 kHz.";
inline const std::string kMp3FormatChange = "El MP3 cambia de formato; conviertelo a WAV.";
inline const std::string kMp3TooLong = "Importa audio de hasta 10 minutos.";
inline const std::string kMp3TooShort = "MP3 vacio o demasiado corto.";

// "ok", or the message the decoder refused `bytes` with.
inline std::string mp3Outcome(const Bytes& bytes) {
    try {
        ensemble::decodeMp3(bytes);
        return "ok";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

} // namespace hztest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/param_table.h"

START_NAMESPACE_DISTRHO

const ParamSpec kParamSpecs[kParamCount] = {
    {"Inicio", "start", "s", 0.0f, 600.0f, 0.0f},
    {"Fin", "end", "s", 0.0f, 600.0f, 8.0f},
    {"BPM del fragmento", "source_bpm", "BPM", 30.0f, 240.0f, 100.0f},
    {"BPM de tu beat", "tempo", "BPM", 30.0f, 240.0f, 100.0f},
    {"Afinacion", "pitch", "st", -12.0f, 12.0f, 0.0f},
    {"Cortes", "slices", "", 0.0f, 2.0f, 1.0f},
    {"Modo", "mode", "", 0.0f, 2.0f, 0.0f},
    {"Propuesta", "variation", "", 0.0f, 3.0f, 0.0f},
    {"Otra variante", "seed", "", 0.0f, 9999.0f, 1.0f},
    {"Fundidos", "fade", "ms", 1.0f, 40.0f, 5.0f},
    {"Duracion del corte", "length", "%", 25.0f, 100.0f, 100.0f},
    {"Reversa", "reverse", "", 0.0f, 1.0f, 0.0f},
    {"Color", "tone", "%", -100.0f, 100.0f, 0.0f},
    {"Salida", "output", "dB", -36.0f, 0.0f, -12.0f},
    {"Escuchar", "play", "", 0.0f, 1.0f, 0.0f},
    {"Repetir", "loop", "", 0.0f, 1.0f, 1.0f},
    {"Seguir nota MIDI", "gate", "", 0.0f, 1.0f, 0.0f},
    {"Silenciar", "bypass", "", 0.0f, 1.0f, 0.0f},
    {"Posicion", "position", "%", 0.0f, 100.0f, 0.0f},
    {"Estado", "status", "", 0.0f, 9.0f, 0.0f},
    {"Progreso", "progress", "%", 0.0f, 100.0f, 0.0f},
    {"Duracion audio", "duration", "s", 0.0f, 600.0f, 0.0f},
    {"Pendiente", "dirty", "", 0.0f, 1.0f, 1.0f},
};

// This holds one name per program, in program index order.
const char* const kModeNames[kProgramCount] = {"LOOP", "CORTES", "CONTRATIEMPO"};

// The hints are decided in order: outputs first, then non-integer inputs, then integer inputs.
uint32_t paramHints(uint32_t index) noexcept
{
    // Every index from kFirstOutputParam on is reported as output only, never automatable,
    // whatever its range.
    if (index >= kFirstOutputParam)
        return kParameterIsOutput;
    // Non-integer inputs are continuous and automatable.
    if (!isIntegerParam(index))
        return kParameterIsAutomatable;
    // This assumes every integer input at or after kParamPlay is an on/off switch. An integer
    // parameter placed there would be marked boolean too.
    if (index >= kParamPlay)
        return kParameterIsAutomatable | kParameterIsBoolean | kParameterIsInteger;
    // Integer inputs before kParamPlay are stepped, but not boolean.
    return kParameterIsAutomatable | kParameterIsInteger;
}

END_NAMESPACE_DISTRHO

#pragma once

#include <cstdint>

// The editor's own copy of the plug-in's parameter table. The editor and the
// plug-in are separate halves that meet only through DPF, so the editor keeps
// the ranges and defaults it needs (knob arcs, clamping of edits, the initial
// mirror) next to its own code. Must stay identical to the plug-in's table.
namespace hzui {

struct ParamSpec {
    const char* name;
    const char* symbol;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
};

constexpr uint32_t kParameterCount = 23;

inline constexpr ParamSpec kParamSpecs[kParameterCount] = {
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

// Parameter indices the editor refers to by name.
enum ParamIndex : uint32_t {
    kParamStart = 0,
    kParamEnd = 1,
    kParamSourceBpm = 2,
    kParamTempo = 3,
    kParamPitch = 4,
    kParamSlices = 5,
    kParamMode = 6,
    kParamVariation = 7,
    kParamSeed = 8,
    kParamFade = 9,
    kParamLength = 10,
    kParamReverse = 11,
    kParamTone = 12,
    kParamOutput = 13,
    kParamPlay = 14,
    kParamLoop = 15,
    kParamGate = 16,
    kParamBypass = 17,
    kParamPosition = 18,
    kParamStatus = 19,
    kParamProgress = 20,
    kParamDuration = 21,
    kParamDirty = 22,
};

// Parameters that only take whole values (slices, mode, variation, seed,
// reverse and the four switches 14 to 17), one bit per index.
constexpr uint32_t kIntegerParameterMask = 0x3C9E0u;

constexpr bool isIntegerParameter(uint32_t index)
{
    return index < 32 && ((kIntegerParameterMask >> index) & 1u) != 0;
}

// Status codes the editor reacts to.
constexpr int kStatusBusy = 2;
constexpr int kStatusError = 6;

// Names of the three modes, in the order of the mode parameter's values.
inline constexpr const char* kModeNames[3] = {"LOOP", "CORTES", "CONTRATIEMPO"};

} // namespace hzui

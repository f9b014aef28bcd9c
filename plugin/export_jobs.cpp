// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV export and the cuts export. Neither polls the cancel flag, and a
// finished export always reports status 5, whatever came after it.
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/file_access.h"
#include "engine/wav_writer.h"
#include "platform/files.h"
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::runExportJob(const Job& job)
{
    // The worker is the only thread that replaces or frees sets, so the set
    // stays valid for the whole job without the hand-over protocol.
    const ensemble::GeneratedSet* const set = currentSet.load();
    if (set == nullptr || dirty.load())
        throw std::runtime_error("Genera de nuevo antes de exportar.");
    if (ensemble::isSameFile(job.sourcePath, job.exportTarget))
        throw std::runtime_error("Elige otro nombre: se conserva la cancion original.");

    const float gain = std::pow(10.0f, job.params.output * 0.05f);

    if (job.kind == kJobExport)
    {
        const auto variant = static_cast<size_t>(static_cast<int>(job.params.variation));
        ensemble::writeWav24(job.exportTarget, set->variants[variant], gain);
    }
    else
    {
        // Never write into a folder that already exists.
        if (!platform::createDirectory(ensemble::utf8ToWide(job.exportTarget)))
            throw std::runtime_error("Elige una carpeta NUEVA; no se reemplazan carpetas existentes.");
        for (size_t k = 0; k < set->pads.size(); ++k)
            ensemble::writeWav24(job.exportTarget + "/Corte-" + std::to_string(k + 1) + ".wav", set->pads[k], gain);
    }

    const std::lock_guard<std::mutex> lock(mutex);
    status = kStatusExported;
    message = job.kind == kJobExport ? "WAV exportado. Arrastralo a tu proyecto."
                                     : "Cortes exportados en una carpeta nueva.";
    ++reportCount;
}

END_NAMESPACE_DISTRHO

/*
 * Checks applyInfoLine, which takes a parsed info line and updates the editor state handed to it.
 * That state covers the mirrored parameter values, the dirty, analyzing and preparing-export
 * flags, both export paths, the shown status text, and the remembered last message and analysis
 * count. It returns InfoActions that tell the caller to edit source_bpm or to open the export
 * dialog. The Editor struct holds these members with fresh-editor values and runs each line
 * through readInfoLine first, so each test feeds one polled line at a time and then inspects the
 * members.
 */
#include <gtest/gtest.h>

#include <string>

#include "info_line.h"
#include "info_sync.h"

using namespace hzui;

namespace {

// This text is shown for any line with status 9, whatever message that line carries.
const char* const kCancelledText = "Operacion cancelada por cambios. Pulsa ESTIMAR BPM o CREAR de nuevo.";

// The editor members an info line touches, with the values of a fresh editor.
struct Editor {
    std::array<float, kParameterCount> parameterValues{};
    bool dirty = true;
    bool analyzing = false;
    bool preparingExport = false;
    std::string exportedPath;
    std::string pendingExportPath;
    std::string statusText;
    std::string lastInfoMessage;
    // The count starts at zero, so a line carrying analysis count 1 counts as a new estimate
    // result.
    uint32_t lastAnalysisCount = 0;

    // `newReport`: the line comes with a report count that moved.
    InfoActions apply(const std::string& line, bool newReport = false)
    {
        InfoLine info;
        EXPECT_TRUE(readInfoLine(line.c_str(), info)) << line;
        return applyInfoLine(info,
                             {parameterValues, dirty, analyzing, preparingExport, exportedPath, pendingExportPath,
                              statusText, lastInfoMessage, lastAnalysisCount},
                             newReport);
    }
};

TEST(InfoSync, MirrorsTheFieldsOfTheLine)
{
    Editor e;
    // Position, start, end and sourceBpm go straight into their parameter slots. A dirty field of
    // 0 clears dirty, and a message not seen before becomes the status text.
    const InfoActions actions = e.apply("3 100 215.3 12.5 0 12.5 20.5 98.5 0 0 Listo.");
    EXPECT_FLOAT_EQ(e.parameterValues[kParamStatus], 3.0f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamProgress], 100.0f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamDuration], 215.3f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamPosition], 12.5f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamStart], 12.5f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamEnd], 20.5f);
    EXPECT_FLOAT_EQ(e.parameterValues[kParamSourceBpm], 98.5f);
    EXPECT_FALSE(e.dirty);
    EXPECT_EQ(e.statusText, "Listo.");
    EXPECT_FALSE(actions.editSourceBpm);
    EXPECT_FALSE(actions.openExportDialog);
}

TEST(InfoSync, WithoutANewReportOwnTextStaysUntilTheMessageChanges)
{
    Editor e;
    e.apply("1 0 60 0 1 0 8 100 0 0 Audio listo.");
    e.statusText = "Creando una alternativa nueva...";
    // The same message polled again without a new report leaves text the editor set itself; only a
    // different message replaces it.
    e.apply("1 0 60 0 1 0 8 100 0 0 Audio listo.");
    EXPECT_EQ(e.statusText, "Creando una alternativa nueva...");
    e.apply("2 0 60 0 1 0 8 100 0 0 Generando...");
    EXPECT_EQ(e.statusText, "Generando...");
}

TEST(InfoSync, ANewReportReplacesTheEditorsOwnTextEvenWithTheSameMessage)
{
    const char* const ready = "Audio listo. Marca un fragmento de 0.25 a 32 segundos; revisa BPM y genera.";
    const char* const generated = "Listo: compara Adaptado y tres propuestas. Pads MIDI: Do2 (36) en adelante.";
    const char* const exported = "WAV exportado. Arrastralo a tu proyecto.";
    const struct {
        const char* what;
        int status;          // of both reports
        const char* message; // of both reports
        const char* ownText; // what the editor showed when the second report came
        bool newReport;
        std::string shown;
    } cases[] = {
        {"a second load", 1, ready, "Cargando audio... Espera a que aparezca la onda.", true, ready},
        {"a second generation", 3, generated, "Creando una alternativa nueva...", true, generated},
        {"a generation for the drag-out", 3, generated, "Preparando el sample; despues elige donde guardar el WAV.",
         true, generated},
        {"a second WAV export", 5, exported, "", true, exported},
        {"a report after a cancel", 1, ready, kCancelledText, true, ready},
        {"a cancel", 9, ready, "Creando una alternativa nueva...", true, kCancelledText},
        {"the same report polled again", 1, ready, "Cargando audio... Espera a que aparezca la onda.", false,
         "Cargando audio... Espera a que aparezca la onda."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        // The dirty field is 0 in both lines, so the settings stay clean and a confirmed export is
        // not dropped as stale.
        const std::string line = std::to_string(c.status) + " 0 60 0 0 0 8 100 0 0 " + c.message;
        // The first apply, sent as a new report, records this message as the last one seen, so the
        // second line repeats it.
        e.apply(line, true);
        e.statusText = c.ownText;
        e.pendingExportPath = "/tmp/segundo.wav";
        e.apply(line, c.newReport);
        EXPECT_EQ(e.statusText, c.shown);
        // Only a shown confirmation makes the second WAV the drag-out file.
        if (c.status == 5) {
            EXPECT_EQ(e.exportedPath, "/tmp/segundo.wav");
        }
    }
}

TEST(InfoSync, CancelTextWinsOnEveryCancelledLineAndStaysAfterwards)
{
    Editor e;
    e.apply("2 10 60 0 1 0 8 100 0 0 Generando...");
    e.apply("9 10 60 0 1 0 8 100 0 0 Generando...");
    EXPECT_EQ(e.statusText, kCancelledText);
    e.apply("9 10 60 0 1 0 8 100 0 0 Otro mensaje");
    EXPECT_EQ(e.statusText, kCancelledText);
    // The same message again without a new report leaves the cancel text.
    e.apply("1 0 60 0 1 0 8 100 0 0 Otro mensaje");
    EXPECT_EQ(e.statusText, kCancelledText);
}

TEST(InfoSync, LongMessagesCompareOnTheirShownPart)
{
    Editor e;
    const std::string shown(142, 'a');
    e.apply("1 0 60 0 1 0 8 100 0 0 " + shown + "first tail");
    EXPECT_EQ(e.statusText, shown);
    e.statusText = "texto propio";
    // Both lines share their first 142 bytes, so their messages compare equal and the editor's own
    // text is kept.
    e.apply("1 0 60 0 1 0 8 100 0 0 " + shown + "another tail");
    EXPECT_EQ(e.statusText, "texto propio");
}

TEST(InfoSync, TempoEstimateOutcomes)
{
    // Success: one edit of source_bpm with the plug-in's value, held to 30..240.
    Editor ok;
    ok.analyzing = true;
    ok.dirty = false;
    ok.exportedPath = "/tmp/x.wav";
    // Analysis count 1 with result 1 is a success. The source BPM of 250 is held to 240, analyzing
    // ends, dirty is set although the line's dirty field is 0, and the exported file is dropped.
    InfoActions actions = ok.apply("1 0 60 0 0 0 8 250 1 1 BPM estimado.");
    EXPECT_TRUE(actions.editSourceBpm);
    EXPECT_FLOAT_EQ(actions.sourceBpm, 240.0f);
    EXPECT_FLOAT_EQ(ok.parameterValues[kParamSourceBpm], 240.0f);
    EXPECT_FALSE(ok.analyzing);
    EXPECT_TRUE(ok.dirty);
    EXPECT_EQ(ok.exportedPath, "");
    // The same count again edits nothing.
    EXPECT_FALSE(ok.apply("1 0 60 0 0 0 8 240 1 1 BPM estimado.").editSourceBpm);

    // Failure: the count advances with result 0 and the message shows.
    Editor failed;
    failed.analyzing = true;
    // Status 6 with count 1 and result 0 ends the estimate without any source_bpm edit.
    actions = failed.apply("6 0 60 0 1 0 8 100 1 0 No se pudo estimar el BPM.");
    EXPECT_FALSE(actions.editSourceBpm);
    EXPECT_FALSE(failed.analyzing);
    EXPECT_EQ(failed.statusText, "No se pudo estimar el BPM.");

    // A cancel ends the estimate even without a new count.
    Editor cancelled;
    cancelled.analyzing = true;
    cancelled.apply("9 0 60 0 1 0 8 100 0 0 ");
    EXPECT_FALSE(cancelled.analyzing);
}

TEST(InfoSync, OnlyAConfirmedWavExportBecomesTheDragOutFile)
{
    Editor wav;
    wav.pendingExportPath = "/tmp/a.wav";
    wav.apply("5 100 60 0 0 0 8 100 0 0 WAV exportado. Arrastralo a tu proyecto.");
    EXPECT_EQ(wav.exportedPath, "/tmp/a.wav");
    EXPECT_EQ(wav.pendingExportPath, "");

    Editor cuts;
    cuts.pendingExportPath = "/tmp/a.wav";
    // The status is again 5 and only the message differs, yet neither path moves.
    cuts.apply("5 100 60 0 0 0 8 100 0 0 Cortes exportados en una carpeta nueva.");
    EXPECT_EQ(cuts.exportedPath, "");
    EXPECT_EQ(cuts.pendingExportPath, "/tmp/a.wav");

    // A refused export drops the pending path; dirty settings drop the file.
    Editor refused;
    refused.pendingExportPath = "/tmp/a.wav";
    refused.preparingExport = true;
    // Status 6 ends a pending export and clears both the pending path and the preparing flag.
    refused.apply("6 0 60 0 0 0 8 100 0 0 No se pudo exportar.");
    EXPECT_EQ(refused.pendingExportPath, "");
    EXPECT_FALSE(refused.preparingExport);

    Editor stale;
    stale.exportedPath = "/tmp/a.wav";
    // A dirty field of 1 marks the settings changed, which drops the exported file.
    stale.apply("3 100 60 0 1 0 8 100 0 0 Listo.");
    EXPECT_EQ(stale.exportedPath, "");
}

TEST(InfoSync, PreparedExportOpensTheDialogOnceTheSetIsClean)
{
    Editor e;
    e.preparingExport = true;
    EXPECT_FALSE(e.apply("2 50 60 0 1 0 8 100 0 0 Generando...").openExportDialog);
    // Status 3 is not enough while the line still reports dirty; the flag stays set until a clean
    // line arrives.
    EXPECT_FALSE(e.apply("3 100 60 0 1 0 8 100 0 0 Listo.").openExportDialog);  // still dirty
    EXPECT_TRUE(e.preparingExport);
    EXPECT_TRUE(e.apply("3 100 60 0 0 0 8 100 0 0 Listo.").openExportDialog);
    EXPECT_FALSE(e.preparingExport);
    // The line that opened the dialog cleared preparingExport, so the identical next line opens
    // nothing.
    EXPECT_FALSE(e.apply("3 100 60 0 0 0 8 100 0 0 Listo.").openExportDialog);
}

} // namespace

// The three native file dialogs: load a song, export a WAV file, export the
// cuts into a new folder. Where the desktop offers no save dialog through its
// portal, the desktop's own dialog program stands in for it.
#include "halvorn_ui.h"

#include <string>

#include "export_path.h"
#include "param_table.h"
#include "platform/file_uri.h"

START_NAMESPACE_DGL
// From our patch to DPF's file browser: whether the portal dialog that ended
// last (its answer is being handed on now) could not be shown at all, which
// a cancel in a shown dialog never is.
bool fileBrowserLastDialogFailed();
END_NAMESPACE_DGL

START_NAMESPACE_DISTRHO

namespace {

constexpr int32_t kDialogLoadSong = 1;
constexpr int32_t kDialogExportWav = 2;
constexpr int32_t kDialogExportCuts = 4;

constexpr const char* kLoadingText = "Cargando audio... Espera a que aparezca la onda.";
constexpr const char* kNoSaveDialogText =
    "Este escritorio no ofrece dialogos de archivo; instala zenity o kdialog.";

// A new song starts with the first eight seconds selected.
constexpr float kDefaultSelectionEnd = 8.0f;

// Title and suggested name of the dialog of `kind`; no title for no dialog.
FileBrowserOptions dialogOptions(int32_t kind)
{
    FileBrowserOptions options;
    switch (kind) {
    case kDialogLoadSong:
        options.title = "Cargar cancion WAV o MP3";
        options.defaultName = "Halvorn-Zandorelle.wav";
        break;
    case kDialogExportWav:
        options.saving = true;
        options.title = "Exportar propuesta WAV";
        options.defaultName = "Halvorn-Zandorelle.wav";
        break;
    case kDialogExportCuts:
        options.saving = true;
        options.title = "Exportar cortes a una carpeta NUEVA";
        options.defaultName = "Halvorn-Zandorelle-Cortes";
        break;
    default:
        break;
    }
    return options;
}

} // namespace

void HalvornUI::openFileDialog(int32_t kind)
{
    pendingDialog = kind;

    const FileBrowserOptions options = dialogOptions(kind);
    if (options.title == nullptr)
        return;
    // Only one dialog answers at a time: the one opened last.
    saveDialogProgram.stop();
    if (!openFileBrowser(options))
        openSaveDialogProgram(options);
}

void HalvornUI::openSaveDialogProgram(const FileBrowserOptions& options)
{
    if (!options.saving)
        return;

    // No portal to ask for a save dialog: the desktop's own program, in the
    // same folder as the portal's dialog would open (the working folder).
    if (!saveDialogProgram.start(options.title, platform::absolutePath(options.defaultName))) {
        statusText = kNoSaveDialogText;
        repaint();
    }
}

void HalvornUI::pollSaveDialogProgram()
{
    if (!saveDialogProgram.running())
        return;
    std::string path;
    // Still open, or cancelled: nothing changes.
    if (saveDialogProgram.poll(path) == hzui::SaveDialogProgram::Answer::Chosen)
        uiFileBrowserSelected(path.c_str());
}

void HalvornUI::uiFileBrowserSelected(const char* filename)
{
    if (filename == nullptr) {
        // The portal is there but could not show the dialog: the same road
        // as without a portal. Cancelled: nothing changes.
        if (DGL_NAMESPACE::fileBrowserLastDialogFailed())
            openSaveDialogProgram(dialogOptions(pendingDialog));
        return;
    }

    switch (pendingDialog) {
    case kDialogLoadSong:
        sourcePath = filename;
        // The next wave text the poll reads counts as new.
        peaks.clear();
        cachedWave.clear();
        exportedPath.clear();
        pendingExportPath.clear();
        statusText = kLoadingText;
        changeParameter(hzui::kParamPlay, 0.0f);
        changeParameter(hzui::kParamStart, 0.0f);
        changeParameter(hzui::kParamEnd, kDefaultSelectionEnd);
        setState("source", filename);
        break;
    case kDialogExportWav: {
        const std::string path = hzui::exportPathWithSuffix(filename);
        pendingExportPath = path;
        exportedPath.clear();
        // Not the last result's text while the file is written.
        statusText.clear();
        setState("export", path.c_str());
        break;
    }
    case kDialogExportCuts:
        statusText.clear();
        setState("cuts", filename);
        break;
    default:
        break;
    }
    repaint();
}

END_NAMESPACE_DISTRHO

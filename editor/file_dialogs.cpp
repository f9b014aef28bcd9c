// SPDX-License-Identifier: GPL-3.0-or-later
// The three native file dialogs: load a song, export a WAV file, export the
// cuts into a new folder. Each is asked of the desktop's portal first; where
// the portal is missing or cannot show it, the desktop's own dialog program
// stands in, and for a song after that DPF's built-in dialog.
#include "halvorn_ui.h"

#include <string>

#include "export_path.h"
#include "file_browser_extensions.h"
#include "param_table.h"
#include "platform/file_uri.h"
#include "plugin/sample_access.h"

START_NAMESPACE_DISTRHO

namespace {

constexpr int32_t kDialogLoadSong = 1;
constexpr int32_t kDialogExportWav = 2;
constexpr int32_t kDialogExportCuts = 4;

constexpr const char* kLoadingText = "Cargando audio... Espera a que aparezca la onda.";
constexpr const char* kNoDialogText =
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

// openFileBrowser() limited to one of DPF's dialogs for the length of one
// call; the limit is the calling thread's and ends with the call.
class DialogsAllowed {
public:
    explicit DialogsAllowed(int dialogs) { DGL_NAMESPACE::fileBrowserAllowDialogs(dialogs); }
    ~DialogsAllowed() { DGL_NAMESPACE::fileBrowserAllowDialogs(DGL_NAMESPACE::kFileBrowserEitherDialog); }
    DialogsAllowed(const DialogsAllowed&) = delete;
    DialogsAllowed& operator=(const DialogsAllowed&) = delete;
};

} // namespace

void HalvornUI::openFileDialog(int32_t kind)
{
    pendingDialog = kind;

    const FileBrowserOptions options = dialogOptions(kind);
    if (options.title == nullptr)
        return;
    // Only one dialog answers at a time: the one opened last.
    dialogProgram.stop();
    fallbackPending = false;
    bool opened;
    {
        const DialogsAllowed portalOnly(DGL_NAMESPACE::kFileBrowserPortalOnly);
        opened = openFileBrowser(options);
    }
    if (!opened)
        openFallbackDialog(options);
}

void HalvornUI::openFallbackDialog(const FileBrowserOptions& options)
{
    // The desktop's own program, in the same folder as the portal's dialog
    // would open (the working folder).
    bool opened = options.saving
                      ? dialogProgram.startSave(options.title, platform::absolutePath(options.defaultName))
                      : dialogProgram.startOpenSong(options.title, platform::absolutePath(""));
    // DPF's own dialog only opens files.
    if (!opened && !options.saving) {
        const DialogsAllowed builtInOnly(DGL_NAMESPACE::kFileBrowserBuiltInOnly);
        opened = openFileBrowser(options);
    }
    if (!opened) {
        statusText = kNoDialogText;
        repaint();
    }
}

void HalvornUI::pollDialogProgram()
{
    if (fallbackPending) {
        fallbackPending = false;
        openFallbackDialog(dialogOptions(pendingDialog));
    }
    if (!dialogProgram.running())
        return;
    std::string path;
    // Still open, or cancelled: nothing changes.
    if (dialogProgram.poll(path) == hzui::FileDialogProgram::Answer::Chosen)
        uiFileBrowserSelected(path.c_str());
}

void HalvornUI::uiFileBrowserSelected(const char* filename)
{
    if (filename == nullptr) {
        // The portal is there but could not show the dialog: the same road
        // as without a portal, from the next idle, since DPF closes whatever
        // file browser is open once this call returns. Cancelled: nothing
        // changes.
        if (DGL_NAMESPACE::fileBrowserLastDialogFailed())
            fallbackPending = true;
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
        if (const Plugin* const plugin = static_cast<const Plugin*>(getPluginInstancePointer()))
            hzui::beginSongChoice(songChoice, parameterValues[hzui::kParamStart], parameterValues[hzui::kParamEnd],
                                  0.0f, kDefaultSelectionEnd,
                                  static_cast<const SampleAccess*>(plugin)->getReportCount());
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

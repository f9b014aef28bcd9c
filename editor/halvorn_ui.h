#pragma once

#include "DistrhoUI.hpp"

#include "canvas_mapping.h"
#include "file_dialog_program.h"
#include "file_drag_thread.h"
#include "param_table.h"
#include "song_choice.h"
#include "ui_layout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

START_NAMESPACE_DISTRHO

// The plug-in window. It keeps only a mirror of what it shows: the plug-in
// object owns the real state, which the editor changes through DPF (parameter
// edits and states) and learns about through DPF's notifications and its own
// idle poll. Nothing here is saved; every member starts over when the window
// opens.
class HalvornUI : public UI
{
public:
    HalvornUI();
    ~HalvornUI() override;

protected:
    // Pointer input (mouse and wheel).
    bool onMouse(const MouseEvent& ev) override;
    bool onMotion(const MotionEvent& ev) override;
    bool onScroll(const ScrollEvent& ev) override;

    // Drawing of the whole window, one pass per repaint.
    void onNanoDisplay() override;

    // Notifications from DPF and the idle poll of the plug-in object.
    void parameterChanged(uint32_t index, float value) override;
    // Programs only preset the mode, whose new value arrives through
    // parameterChanged; nothing else to do here.
    void programLoaded(uint32_t) override {}
    void stateChanged(const char* key, const char* value) override;
    void uiIdle() override;

    // Result of a native file dialog (null when the user cancelled).
    void uiFileBrowserSelected(const char* filename) override;

    // The single road of a user's edit of one input parameter to DPF.
    void changeParameter(uint32_t index, float value);
    // The part of an edit inside an open gesture: mirror, host, dirty flag, repaint.
    void applyEdit(uint32_t index, float value);
    // Sends "analyze" or "generate" with the next command counter value.
    void sendCommand(const char* key);
    // Opens the file dialog of `kind`: 1 load a song, 2 export a WAV file,
    // 4 export the cuts.
    void openFileDialog(int32_t kind);
    // The dialog of `options` where the portal cannot show it: the desktop's
    // dialog program, else (to load a song) DPF's built-in dialog, else the
    // status line's word that there is none.
    void openFallbackDialog(const FileBrowserOptions& options);
    // From the idle: opens the stand-in for a dialog the portal refused, and
    // hands on the answer of the desktop's dialog program once it has one.
    void pollDialogProgram();

    // Readers of the two texts the plug-in serves, called from stateChanged
    // and the idle poll; `newReport` as for hzui::applyInfoLine.
    void readInfoLine(const char* line, bool newReport);
    void readWave(const char* text);

    // Drawing helpers.
    void drawButton(float x, float y, float width, const char* label, bool highlighted);
    void drawKnob(const hzui::KnobSpec& knob);
    void drawLogo();

    // ---- Editor state, in this order -----------------------------------

    // Mirror of the 23 parameters: inputs as last sent or notified, outputs
    // as notified or read from the info line.
    std::array<float, hzui::kParameterCount> parameterValues;
    int32_t draggedParameter = -1;     // parameter dragged by a knob or time field
    int32_t pendingDialog = 0;         // kind of the file dialog opened last
    float dragStartY = 0.0f;           // canvas y where a parameter drag began
    float dragStartValue = 0.0f;       // value of that parameter at the press
    float selectionAnchor = 0.0f;      // seconds under the press of a selection drag
    bool selecting = false;            // a selection drag is under way
    bool dirty = true;                 // settings changed since the last generation
    bool analyzing = false;            // a tempo estimate is running
    bool dragArmed = false;            // drag-out pressed, pointer not far enough yet
    bool preparingExport = false;      // drag-out asked for a generation first
    bool fallbackPending = false;      // the portal refused the dialog opened last
    hzui::CanvasPoint dragPressPoint{0.0f, 0.0f};
    std::string exportedPath;          // confirmed WAV export, offered by the drag-out
    std::string pendingExportPath;     // WAV path sent, not yet confirmed
    uint32_t lastAnalysisCount = 0;
    uint32_t lastReportCount = 0;      // the plug-in's report count at the last poll
    std::string sourcePath;
    std::string statusText;            // status panel and footer
    std::string lastInfoMessage;
    std::string cachedWave;            // last wave text received
    std::vector<float> peaks;          // up to 400 values in [0, 1]
    uint32_t commandCounter = 0;
    hzui::SongChoice songChoice;       // the song chosen last, until its load ends
    Color textColor;
    Color mutedColor;
    Color accentColor;
    std::array<hzui::KnobSpec, hzui::kKnobCount> knobs;
    // Stands in for the portal's dialogs where the desktop has none.
    hzui::FileDialogProgram dialogProgram;

    // The drag-out of the exported file, run off the host's GUI thread. Last
    // member, so it goes first: closing the window ends a running drag.
    FileDragThread fileDrag;

private:
    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HalvornUI)
};

END_NAMESPACE_DISTRHO

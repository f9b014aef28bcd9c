// Placeholder bodies for the editor's input, synchronisation and file-dialog
// operations so that the plug-in links while those files are written.
// Delete this file when editor/input.cpp, editor/sync.cpp and
// editor/file_dialogs.cpp provide the real operations.
#include "halvorn_ui.h"

START_NAMESPACE_DISTRHO

bool HalvornUI::onMouse(const MouseEvent&) { return false; }
bool HalvornUI::onMotion(const MotionEvent&) { return false; }
bool HalvornUI::onScroll(const ScrollEvent&) { return false; }
void HalvornUI::changeParameter(uint32_t, float) {}
void HalvornUI::sendCommand(const char*) {}
void HalvornUI::parameterChanged(uint32_t, float) {}
void HalvornUI::stateChanged(const char*, const char*) {}
void HalvornUI::uiIdle() {}
void HalvornUI::openFileDialog(int32_t) {}
void HalvornUI::uiFileBrowserSelected(const char*) {}

END_NAMESPACE_DISTRHO

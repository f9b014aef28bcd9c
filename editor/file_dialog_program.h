// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>

namespace hzui {

// The desktop's own file dialog program (zenity, else kdialog) run as a child
// process, for desktops without a file chooser portal. Neither starting it nor
// polling it waits: the chosen path is read from the program's output as it
// arrives, from the editor's idle. At most one dialog runs at a time.
class FileDialogProgram {
public:
    enum class Answer { Running, Chosen, Cancelled };

    FileDialogProgram() = default;
    // Ends a dialog still open.
    ~FileDialogProgram();
    FileDialogProgram(const FileDialogProgram&) = delete;
    FileDialogProgram& operator=(const FileDialogProgram&) = delete;

    // Ends a dialog still open, then starts a save dialog titled `title` that
    // suggests `suggestedPath`. Both travel as arguments of their own, never
    // through a shell. False when neither program could be started.
    bool startSave(const std::string& title, const std::string& suggestedPath);
    // The same for a dialog that opens a song (WAV or MP3, or any file when
    // the user asks for all) from `folder`.
    bool startOpenSong(const std::string& title, const std::string& folder);

    bool running() const { return pid_ > 0; }

    // Reads what the program has written so far: Running while it is open;
    // once it has ended, Chosen with the path in `path` when it exited
    // normally with a path, otherwise (and when none runs) Cancelled.
    Answer poll(std::string& path);

    // Ends a dialog still open, without an answer.
    void stop();

private:
    bool spawn(const char* const* argv);
    void release();

    pid_t pid_ = -1;
    int output_ = -1; // read end of the program's standard output
    std::string written_;
};

} // namespace hzui

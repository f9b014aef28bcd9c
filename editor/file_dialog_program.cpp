// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialog_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hzui {

FileDialogProgram::~FileDialogProgram()
{
    stop();
}

bool FileDialogProgram::startSave(const std::string& title, const std::string& suggestedPath)
{
    stop();

    // zenity takes the suggested name with its folder: the folder opens and
    // the name fills the name field, as in the portal's dialog.
    const std::string zenityTitle = "--title=" + title;
    const std::string zenityName = "--filename=" + suggestedPath;
    const char* const zenity[] = {"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                  zenityTitle.c_str(), zenityName.c_str(), nullptr};
    if (spawn(zenity))
        return true;

    const char* const kdialog[] = {"kdialog", "--title", title.c_str(), "--getsavefilename",
                                   suggestedPath.c_str(), nullptr};
    return spawn(kdialog);
}

bool FileDialogProgram::startOpenSong(const std::string& title, const std::string& folder)
{
    stop();

    // The songs the plug-in reads, by their usual suffixes in either case;
    // the plug-in itself goes by the file's contents, so any file may be
    // chosen once the user asks for all of them.
    const std::string zenityTitle = "--title=" + title;
    // A trailing '/' opens the folder itself rather than selecting it.
    const std::string zenityFolder = "--filename=" + folder + (!folder.empty() && folder.back() == '/' ? "" : "/");
    const char* const zenity[] = {"zenity", "--file-selection", zenityTitle.c_str(), zenityFolder.c_str(),
                                  "--file-filter=Canciones WAV y MP3 | *.wav *.WAV *.mp3 *.MP3",
                                  "--file-filter=Todos los archivos | *", nullptr};
    if (spawn(zenity))
        return true;

    // kdialog's filters: "<patterns>|<name>", one a line.
    const char* const kdialog[] = {"kdialog", "--title", title.c_str(), "--getopenfilename", folder.c_str(),
                                   "*.wav *.WAV *.mp3 *.MP3|Canciones WAV y MP3\n*|Todos los archivos", nullptr};
    return spawn(kdialog);
}

bool FileDialogProgram::spawn(const char* const* argv)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;

    // The program's output is ours to read; it gets no input and none of the
    // host's descriptors.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    pid_t pid = -1;
    // glibc reports a program that cannot be run (not on PATH) as the result.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (result != 0) {
        close(pipeFds[0]);
        return false;
    }

    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    output_ = pipeFds[0];
    written_.clear();
    return true;
}

FileDialogProgram::Answer FileDialogProgram::poll(std::string& path)
{
    if (!running())
        return Answer::Cancelled;

    bool ended = false;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(output_, buffer, sizeof buffer);
        if (count > 0) {
            written_.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Anything but "nothing yet" means the output is closed.
        ended = count == 0 || errno != EAGAIN;
        break;
    }
    if (!ended)
        return Answer::Running;

    int status = 0;
    const pid_t waited = waitpid(pid_, &status, WNOHANG);
    if (waited == 0)
        return Answer::Running;
    // A host that reaps its children itself leaves no status; both programs
    // write a path only when one was chosen.
    const bool confirmed = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    release();

    std::string chosen = written_;
    if (!chosen.empty() && chosen.back() == '\n')
        chosen.pop_back();
    if (!confirmed || chosen.empty())
        return Answer::Cancelled;
    path = chosen;
    return Answer::Chosen;
}

void FileDialogProgram::stop()
{
    if (!running())
        return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    release();
}

void FileDialogProgram::release()
{
    close(output_);
    output_ = -1;
    pid_ = -1;
}

} // namespace hzui

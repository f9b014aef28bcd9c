// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// File services for the engine and the cuts job. Names arrive as UTF-16 and
// reach the file system as UTF-8 (see text_utf16.h).
namespace platform {

// fopen by a UTF-16 name and mode, for regular files only: null on failure,
// and also when the name is a folder, a named pipe, a socket or a device
// (for every mode, "rb" included). It never blocks on what the name holds;
// it waits only for a file that another program holds a lease on, for as
// long as the kernel lets the holder keep it.
FILE* openFile(const std::u16string& path, const std::u16string& mode);

// Identity of an open file: a hard link or another spelling of the same file
// gives the same identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};
bool fileIdentity(FILE* stream, FileIdentity& out);

// Pushes a stream's buffered data and then the file's contents to the disk.
bool syncStream(FILE* stream);

// The longest name of one folder entry, in bytes.
constexpr size_t kMaxNameBytes = 255;

// False when `path` holds something that no export may replace: anything but
// a regular file, or a file without any write permission bit (how a user
// protects a file, which holds for root as well). True when nothing is there.
bool mayReplace(const std::u16string& path);

// Moves `from` over `to` in one step (an existing file at `to` is replaced
// only when mayReplace allows it) and then syncs the folder of `to` so that
// the move itself is durable. True once the move has happened; a failure of
// the folder sync after it cannot undo the move and is not reported. Running
// out of memory leaves with an exception only before the move.
bool replaceFile(const std::u16string& from, const std::u16string& to);

// Removes one file (not a folder). False when nothing was removed.
bool removeFile(const std::u16string& path);

// Creates one folder from its UTF-16 path. False when it already exists (as a
// folder or anything else), its parent does not exist, or it cannot be made.
bool createDirectory(const std::u16string& path);

} // namespace platform

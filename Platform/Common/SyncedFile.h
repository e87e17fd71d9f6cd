#ifndef FOVIX_SYNCED_FILE_H
#define FOVIX_SYNCED_FILE_H

#include <cstdint>
#include <string>

namespace Fovix {

// A new file that grows by whole records, each on the disk before append()
// returns, so that a crash or a killed process (SIGKILL) loses at most the
// record being written. The data file's only contact with the system; each
// platform defines it (Linux/SyncedFile.cpp, Win32/SyncedFile.cpp).
class SyncedFile {
public:
    enum Creation { CREATED, EXISTS, FAILED };

    SyncedFile() = default;
    ~SyncedFile();
    SyncedFile(const SyncedFile&) = delete;
    SyncedFile& operator=(const SyncedFile&) = delete;

    // Creates `path`, which must not exist (O_EXCL, CREATE_NEW: an existing
    // file is never opened). Linux also syncs its folder, so that the new name
    // is kept too; on Windows other programs may read the file while it is open.
    Creation create(const std::string& path);

    // Writes `bytes` at the end of the file and syncs them to the disk (fsync,
    // FlushFileBuffers). On a failure the file is cut back to its length before, so that it still ends
    // with a whole record, and false is returned.
    bool append(const std::string& bytes);

    // The system's description of the last failure ("No such file or
    // directory"; on Windows FormatMessage's text).
    const std::string& error() const { return error_; }

private:
    bool fail();

    std::intptr_t file_ = -1;  // the file descriptor, or the HANDLE; -1 when none
    long long length_ = 0;
    std::string error_;
};

// ---- new files under free names ----------------------------------------------------------
//
// No file of the framework takes the place of another: a name that is taken
// gives the first free one of `numberedPath(path, 2)`, 3, ... up to
// `most_numbered_paths`.

constexpr int most_numbered_paths = 10000;

// `path` with "_<number>" before the extension of its file name: data.tsv,
// data_2.tsv; frames, frames_2; .hidden, .hidden_2.
std::string numberedPath(const std::string& path, int number);

// Creates a hidden temporary file (".fovix-save-<pid>-<n>.tmp") in the folder
// of `path`, so that a rename to `path` cannot cross file systems, and opens
// it for writing (binary). The file descriptor, or -1 with errno set.
int openTemporaryBeside(const std::string& path, std::string& temporary);

// Gives the finished file `temporary` (written and closed, in the folder of
// `path`) the name `path`, or when that is taken the first free numbered one,
// never replacing a file: syncs the file, renames it without replacing
// (renameat2 RENAME_NOREPLACE, else a hard link; MoveFileEx without
// MOVEFILE_REPLACE_EXISTING) and syncs the folder. True with the name in
// `placed`; on a failure false, the system's reason in `error`, and
// `temporary` removed. Each platform defines it.
bool placeNewFile(const std::string& temporary, const std::string& path, std::string& placed, std::string& error);

// The system's text for the last failure on this thread: strerror(errno) on
// Linux, FormatMessage of GetLastError() on Windows (without its final full stop).
std::string lastSystemError();

}  // namespace Fovix

#endif

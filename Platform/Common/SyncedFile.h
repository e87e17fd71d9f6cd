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

}  // namespace Fovix

#endif

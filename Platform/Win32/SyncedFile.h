#ifndef FOVIX_SYNCED_FILE_H
#define FOVIX_SYNCED_FILE_H

#include <string>

namespace Fovix {

// A new file that grows by whole records, each on the disk before append()
// returns, so that a crash or a killed process loses at most the record being
// written. The data file's only contact with the system.
class SyncedFile {
public:
    enum Creation { CREATED, EXISTS, FAILED };

    SyncedFile();
    ~SyncedFile();
    SyncedFile(const SyncedFile&) = delete;
    SyncedFile& operator=(const SyncedFile&) = delete;

    // Creates `path`, which must not exist (CREATE_NEW: an existing file is
    // never opened). Other programs may read the file while it is open.
    Creation create(const std::string& path);

    // Writes `bytes` at the end of the file and flushes them to the disk
    // (FlushFileBuffers). On a failure the file is cut back to its length
    // before, so that it still ends with a whole record, and false is returned.
    bool append(const std::string& bytes);

    // The system's description of the last failure (FormatMessage's text).
    const std::string& error() const { return error_; }

private:
    bool fail();

    void* handle_;  // a HANDLE; INVALID_HANDLE_VALUE when none
    long long length_ = 0;
    std::string error_;
};

} // namespace Fovix

#endif

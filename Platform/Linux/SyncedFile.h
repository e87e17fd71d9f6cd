#ifndef FOVIX_SYNCED_FILE_H
#define FOVIX_SYNCED_FILE_H

#include <string>

namespace Fovix {

// A new file that grows by whole records, each on the disk before append()
// returns, so that a crash or SIGKILL loses at most the record being written.
// The data file's only contact with the system.
class SyncedFile {
public:
    enum Creation { CREATED, EXISTS, FAILED };

    SyncedFile() = default;
    ~SyncedFile();
    SyncedFile(const SyncedFile&) = delete;
    SyncedFile& operator=(const SyncedFile&) = delete;

    // Creates `path`, which must not exist (O_EXCL: an existing file is never
    // opened), and syncs its folder so that the new name is kept too.
    Creation create(const std::string& path);

    // Writes `bytes` at the end of the file and syncs them (fsync). On a
    // failure the file is cut back to its length before, so that it still ends
    // with a whole record, and false is returned.
    bool append(const std::string& bytes);

    // The system's description of the last failure ("No such file or directory").
    const std::string& error() const { return error_; }

private:
    bool fail();

    int fd_ = -1;
    long long length_ = 0;
    std::string error_;
};

} // namespace Fovix

#endif

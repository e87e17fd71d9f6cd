#include "SyncedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fovix {

namespace {

void syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

SyncedFile::~SyncedFile() {
    if (file_ >= 0)
        close(static_cast<int>(file_));
}

SyncedFile::Creation SyncedFile::create(const std::string& path) {
    file_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file_ < 0) {
        const bool exists = errno == EEXIST;
        fail();
        return exists ? EXISTS : FAILED;
    }
    syncFolderOf(path);
    return CREATED;
}

bool SyncedFile::append(const std::string& bytes) {
    const int fd = static_cast<int>(file_);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = pwrite(fd, bytes.data() + done, bytes.size() - done, length_ + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return fail();
        done += static_cast<size_t>(written);
    }
    if (fsync(fd) != 0)
        return fail();
    length_ += static_cast<long long>(done);
    return true;
}

bool SyncedFile::fail() {
    error_ = std::strerror(errno);
    if (file_ >= 0)
        (void)!ftruncate(static_cast<int>(file_), length_);
    return false;
}

}  // namespace Fovix

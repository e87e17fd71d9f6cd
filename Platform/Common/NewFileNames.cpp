// The names of new files, shared by both platforms: numbered alternatives and
// temporary files beside the one being saved.
#include "SyncedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace Fovix {

namespace {

#ifdef _WIN32
const int temporary_file_flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
const char* const path_separators = "/\\";
#else
const int temporary_file_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
const char* const path_separators = "/";
#endif

}  // namespace

std::string numberedPath(const std::string& path, int number) {
    const size_t separator = path.find_last_of(path_separators);
    const size_t name = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name)
        dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(number) + path.substr(dot);
}

// A short hidden name: a long file name cannot make it too long.
int openTemporaryBeside(const std::string& path, std::string& temporary) {
    const size_t separator = path.find_last_of(path_separators);
    const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
    const std::string stem = folder + ".fovix-save-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt) + ".tmp";
        const int fd = ::open(name.c_str(), temporary_file_flags, 0666);
        if (fd >= 0)
            temporary = name;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace Fovix

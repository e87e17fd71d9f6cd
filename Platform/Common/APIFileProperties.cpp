/*
 * Finds the executable's folder by cutting applicationPath after its last separator, and makes
 * each folder on a path outermost first, remembering the first that was neither made nor already
 * there.
 */
#include "APIFileProperties.h"

#include "File.h"

namespace Fovix {

std::string APIFileProperties::applicationFolder() {
    const std::string path = applicationPath();
    const size_t last = path.rfind(File::PATH_DEVIDER);
    return last == std::string::npos ? "" : path.substr(0, last + 1);
}

void APIFileProperties::createFoldersTo(const std::string& path) {
    std::string failed, reason;
    createFoldersTo(path, failed, reason);
}

bool APIFileProperties::createFoldersTo(const std::string& path, std::string& failed, std::string& reason) {
    const char* separators = File::PATH_DEVIDER == '/' ? "/" : "\\/";
    bool complete = true;
    // Starting at index 1 skips a leading separator, so the root is never a prefix: "/a/b" tries
    // only "/a".
    for (size_t at = path.find_first_of(separators, 1); at != std::string::npos;
         at = path.find_first_of(separators, at + 1)) {
        const std::string folder = path.substr(0, at);
        std::string why;
        // The complete flag keeps the first failure; an existing folder is not a failure.
        if (!createPrivateDirectory(folder, &why) && complete && !exists(folder)) {
            complete = false;
            failed = folder;
            reason = why;
        }
    }
    return complete;
}

}  // namespace Fovix

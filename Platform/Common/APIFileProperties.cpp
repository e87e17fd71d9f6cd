#include "APIFileProperties.h"

#include "File.h"

namespace Fovix {

std::string APIFileProperties::applicationFolder() {
    const std::string path = applicationPath();
    const size_t last = path.rfind(File::PATH_DEVIDER);
    return last == std::string::npos ? "" : path.substr(0, last + 1);
}

void APIFileProperties::createFoldersTo(const std::string& path) {
    const char* separators = File::PATH_DEVIDER == '/' ? "/" : "\\/";
    for (size_t at = path.find_first_of(separators, 1); at != std::string::npos;
         at = path.find_first_of(separators, at + 1))
        createPrivateDirectory(path.substr(0, at));
}

}  // namespace Fovix

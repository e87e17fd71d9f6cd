#include "APIFileProperties.h"

#include "File.h"

namespace Fovix {

void APIFileProperties::createFoldersTo(const std::string& path) {
    const char* separators = File::PATH_DEVIDER == '/' ? "/" : "\\/";
    for (size_t at = path.find_first_of(separators, 1); at != std::string::npos;
         at = path.find_first_of(separators, at + 1))
        createPrivateDirectory(path.substr(0, at));
}

} // namespace Fovix

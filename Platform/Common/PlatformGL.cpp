/*
 * Answers whether an extension list names an exact extension.
 */
#include "PlatformGL.h"

#include <cstring>

namespace Fovix {

bool listsExtension(const char* extensions, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* at = extensions; at && (at = std::strstr(at, name)); at += length) {
        // A match that runs into other letters, such as a longer name with the same start, is
        // skipped and searching resumes after it.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

}  // namespace Fovix

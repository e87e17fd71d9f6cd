#ifndef FOVIX_API_FILE_PROPERTIES_H
#define FOVIX_API_FILE_PROPERTIES_H

#include <string>

namespace Fovix {

// Where the standard folders are on Linux, and the process's current directory.
// Every folder returned ends with one '/'.
class APIFileProperties {
public:
    // The full path of the running executable (from /proc/self/exe); "" when
    // the system cannot tell.
    static std::string applicationPath();

    // The folder of the running executable (from /proc/self/exe); "" when the
    // system cannot tell.
    static std::string applicationFolder();

    // $HOME; when HOME is unset or empty, the home of the password database's
    // entry for the real user; "/" when there is none either.
    static std::string userHomeFolder();

    // XDG_DOCUMENTS_DIR from the user's user-dirs.dirs ("$HOME/..." expanded,
    // absolute paths as they stand, the last valid line winning); otherwise
    // `home` + "Documents/".
    static std::string userDocumentsFolder(const std::string& home);

    // $XDG_CONFIG_HOME when set to an absolute path, otherwise `home` + ".config/".
    static std::string userConfigFolder(const std::string& home);

    // Reads the current directory into `path`, with no limit on its length.
    // False when the system cannot give it.
    static bool currentDirectory(std::string& path);

    static bool changeDirectory(const std::string& path);

    // Creates one folder readable, writable and searchable by its owner only.
    static bool createPrivateDirectory(const std::string& path);
};

} // namespace Fovix

#endif

#ifndef FOVIX_API_FILE_PROPERTIES_H
#define FOVIX_API_FILE_PROPERTIES_H

#include <string>

namespace Fovix {

// Where the standard folders are on Windows, and the process's current
// directory. Every folder returned ends with one backslash.
class APIFileProperties {
public:
    // The full path of the running executable (GetModuleFileNameA); "" when
    // the system cannot tell.
    static std::string applicationPath();

    // The folder of the running executable (GetModuleFileNameA, cut after its
    // last backslash); "" when the system cannot tell.
    static std::string applicationFolder();

    // %USERPROFILE%; without it %HOMEDRIVE%%HOMEPATH%; "" when neither is set.
    static std::string userHomeFolder();

    // The "Personal" value of the current user's shell folders
    // (HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell
    // Folders). The value is normally stored with environment references such
    // as %USERPROFILE%\Documents; they are expanded, so that the folder is a
    // real path. Without the value (or the key) the shell's known Documents
    // folder (SHGetKnownFolderPath); without that `home` + "Documents\"; with
    // no home either it throws "Failed to get user home path.".
    static std::string userDocumentsFolder(const std::string& home);

    // %APPDATA%; without it `home` + "AppData\Roaming\".
    static std::string userConfigFolder(const std::string& home);

    // Reads the current directory into `path`, with no limit on its length.
    // False when the system cannot give it.
    static bool currentDirectory(std::string& path);

    static bool changeDirectory(const std::string& path);

    // Creates one folder (with the permissions its parent passes on).
    static bool createPrivateDirectory(const std::string& path);
    // Creates the folder and every missing folder above it; true when it
    // exists afterwards.
    //
    //   APIFileProperties::createFolders("C:\\Users\\lab\\Documents\\Fovix\\");
    static bool createFolders(const std::string& path);
};

} // namespace Fovix

#endif

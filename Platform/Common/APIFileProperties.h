#ifndef FOVIX_API_FILE_PROPERTIES_H
#define FOVIX_API_FILE_PROPERTIES_H

#include <string>

namespace Fovix {

// Where the standard folders are, and the process's current directory. Every
// folder returned ends with one separator ('/' on Linux, a backslash on
// Windows). Each platform defines the class (Linux/APIFileProperties.cpp,
// Win32/APIFileProperties.cpp) but applicationFolder and createFoldersTo,
// which both share (Common/APIFileProperties.cpp).
class APIFileProperties {
public:
    // The full path of the running executable (Linux: /proc/self/exe; Windows:
    // GetModuleFileNameA); "" when the system cannot tell.
    static std::string applicationPath();

    // The folder of the running executable (applicationPath cut after its last
    // separator); "" when the system cannot tell.
    static std::string applicationFolder();

    // Linux: $HOME; when HOME is unset or empty, the home of the password
    // database's entry for the real user; "/" when there is none either.
    // Windows: %USERPROFILE%; without it %HOMEDRIVE%%HOMEPATH%; "" when neither
    // is set.
    static std::string userHomeFolder();

    // Linux: XDG_DOCUMENTS_DIR from the user's user-dirs.dirs ("$HOME/..."
    // expanded, absolute paths as they stand, the last valid line winning);
    // otherwise `home` + "Documents/".
    // Windows: the "Personal" value of the current user's shell folders
    // (HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell
    // Folders). The value is normally stored with environment references such
    // as %USERPROFILE%\Documents; they are expanded, so that the folder is a
    // real path. Without the value (or the key) the shell's known Documents
    // folder (SHGetKnownFolderPath); without that `home` + "Documents\"; with
    // no home either it throws "Failed to get user home path.".
    static std::string userDocumentsFolder(const std::string& home);

    // Linux: $XDG_CONFIG_HOME when set to an absolute path, otherwise `home` +
    // ".config/". Windows: %APPDATA%; without it `home` + "AppData\Roaming\".
    static std::string userConfigFolder(const std::string& home);

    // Reads the current directory into `path`, with no limit on its length.
    // False when the system cannot give it.
    static bool currentDirectory(std::string& path);

    static bool changeDirectory(const std::string& path);

    // Creates one folder: on Linux readable, writable and searchable by its
    // owner only; on Windows with the permissions its parent passes on. False
    // when it was not made (also when it exists), with the system's reason in
    // `reason` when given.
    static bool createPrivateDirectory(const std::string& path, std::string* reason = nullptr);

    // Whether something (a folder, a file) is at `path`.
    static bool exists(const std::string& path);

    // Creates the missing folders on the way to `path`, outermost first, with
    // createPrivateDirectory: each part of it that ends before a separator ('/',
    // and on Windows a backslash too). A last part without a separator after it
    // names a file and is not made. Folders that exist are passed over;
    // whether the chain is complete shows when it is used.
    //
    //   APIFileProperties::createFoldersTo("/home/lab/Documents/Fovix/");          // up to Fovix/
    //   APIFileProperties::createFoldersTo("C:\\Users\\lab\\Documents\\data.csv");  // up to Documents
    static void createFoldersTo(const std::string& path);
    // The same, telling the first part that could not be made and is not
    // there afterwards: false with that part in `failed` and the system's
    // reason in `reason` ("/media/usb/run": "Read-only file system").
    static bool createFoldersTo(const std::string& path, std::string& failed, std::string& reason);
};

}  // namespace Fovix

#endif

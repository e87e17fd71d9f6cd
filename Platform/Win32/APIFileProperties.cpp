/*
 * Finds the standard folders of the current user and the running executable, and wraps the current
 * directory and folder creation, all through the ANSI Win32 calls. Each folder getter tries its
 * sources in order: first the environment or the registry, then the shell, then a path built from
 * the home folder. Every result passes through withTrailingBackslash. RegistryKey holds a key
 * under HKEY_CURRENT_USER open only for the length of one lookup.
 */
#include "APIFileProperties.h"

#include "Exception.h"
#include "SyncedFile.h"
#include "Win32.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

namespace Fovix {

namespace {

// Opened with KEY_QUERY_VALUE under HKEY_CURRENT_USER by userDocumentsFolder, which reads only its
// "Personal" value.
const char* const shell_folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Empty text stays empty, so a caller can still tell that no folder was found; "C:\Data" becomes
// "C:\Data\", and "C:\Data\" is left as it is.
std::string withTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// An environment variable, or "" when it is unset.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string expandEnvironmentReferences(const std::string& text) {
    // The first call passes no buffer and only asks for the size needed, terminator included; on
    // any failure the text comes back unexpanded rather than empty.
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::vector<char> expanded(needed + 1);
    if (ExpandEnvironmentStringsA(text.c_str(), expanded.data(), needed + 1) == 0)
        return text;
    return expanded.data();
}

// The Documents folder as the shell knows it, "" when it cannot tell.
std::string knownDocumentsFolder() {
    // CoTaskMemFree runs on every path, whether or not the shell gave back a string, and takes the
    // null pointer when it did not.
    PWSTR wide = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &wide) == S_OK) {
        // Converted to the ANSI code page in two passes, size then text; a size of 1 is only the
        // terminator, so an empty path leaves folder empty.
        const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            std::vector<char> text(size);
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
            folder = text.data();
        }
    }
    CoTaskMemFree(wide);
    return folder;
}

// Owns one open key for its lifetime; a key that fails to open is held as null, and every lookup
// on it answers false.
class RegistryKey {
public:
    explicit RegistryKey(const char* path) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            key = nullptr;
    }
    ~RegistryKey() {
        if (key)
            RegCloseKey(key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // A string value, references expanded; false when there is none.
    bool text(const char* name, std::string& value) const {
        DWORD type = 0, size = 0;
        if (!key || RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        // One byte more than reported, zero-filled, so that a stored string lacking its terminator
        // still ends.
        std::vector<char> data(size + 1, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            return false;
        value = data.data();
        // REG_EXPAND_SZ values, and REG_SZ values holding a %, are expanded, so
        // "%USERPROFILE%\Documents" becomes a real path; an empty result counts as no value.
        if (type == REG_EXPAND_SZ || value.find('%') != std::string::npos)
            value = expandEnvironmentReferences(value);
        return !value.empty();
    }

private:
    HKEY key = nullptr;
};

}  // namespace

std::string APIFileProperties::applicationPath() {
    std::vector<char> name(1024);
    // Starts at 1,024 characters and doubles (2,048, 4,096, …) while the name fills the buffer,
    // since a length equal to the size means the name was cut.
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return "";
        if (length < name.size())
            return std::string(name.data(), length);
        name.resize(name.size() * 2);
    }
}

std::string APIFileProperties::userHomeFolder() {
    std::string home = environment("USERPROFILE");
    // HOMEDRIVE is joined in only when HOMEPATH is set: "C:" plus "\Users\lab" gives
    // "C:\Users\lab\".
    if (home.empty() && !environment("HOMEPATH").empty())
        home = environment("HOMEDRIVE") + environment("HOMEPATH");
    return withTrailingBackslash(home);
}

std::string APIFileProperties::userDocumentsFolder(const std::string& home) {
    std::string folder;
    // The temporary key is closed at the end of this statement, whether or not the value was
    // found.
    if (RegistryKey(shell_folders).text("Personal", folder))
        return withTrailingBackslash(folder);
    folder = knownDocumentsFolder();
    if (!folder.empty())
        return withTrailingBackslash(folder);
    if (!home.empty())
        return home + "Documents\\";
    throw Exception("Failed to get user home path.");
}

std::string APIFileProperties::userConfigFolder(const std::string& home) {
    const std::string appdata = environment("APPDATA");
    if (!appdata.empty())
        return withTrailingBackslash(appdata);
    // home is expected to end with a backslash, as userHomeFolder returns it; an empty home gives
    // "" rather than a relative path.
    return home.empty() ? "" : home + "AppData\\Roaming\\";
}

bool APIFileProperties::currentDirectory(std::string& path) {
    // The first call gives the size needed, terminator included. A length that again fills the
    // buffer means the directory changed between the calls, and the call fails rather than return
    // a cut path.
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0)
        return false;
    std::vector<char> buffer(needed + 1);
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size())
        return false;
    path.assign(buffer.data(), length);
    return true;
}

bool APIFileProperties::changeDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

bool APIFileProperties::createPrivateDirectory(const std::string& path, std::string* reason) {
    if (CreateDirectoryA(path.c_str(), nullptr))
        return true;
    // reason may be null, and then the error text is dropped.
    if (reason)
        *reason = lastSystemError();
    return false;
}

bool APIFileProperties::exists(const std::string& path) {
    // True for a folder as well as a file; any failure to read the attributes, not only absence,
    // answers false.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace Fovix

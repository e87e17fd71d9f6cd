/*
 * Answers where the running executable and the user's home, documents and config folders are, and
 * reads, changes or creates directories for the process. Folders come from the environment first,
 * then from the password database or the user's user-dirs.dirs, and each is passed through
 * withTrailingSlash. userDocumentsFolder finds user-dirs.dirs through userConfigFolder, and both
 * take the home folder from the caller, such as the result of userHomeFolder. Buffers for system
 * calls that need a size start at a guess and double until the answer fits.
 */
#include "APIFileProperties.h"

#include "SyncedFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Fovix {

namespace {

std::string withTrailingSlash(std::string folder) {
    // An empty folder becomes "/", so an unknown home yields the root folder.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string withoutTrailingSlash(std::string folder) {
    // Every trailing slash goes, so "/home/a//" gives "/home/a" and "/" gives "", which lets a
    // suffix starting with '/' be appended without doubling it.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// An environment variable, or "" when it is unset.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string passwordDatabaseHome() {
    // sysconf answers -1 when the system suggests no size, so 1024 bytes are tried first.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry's strings did not fit the buffer; any other error gives up.
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // No entry for the user, or an entry without a home, gives "".
        if (error != 0 || !found || !found->pw_dir)
            return "";
        return found->pw_dir;
    }
}

// The text between the double quotes that begin at `text[start]`, with shell
// backslash escapes undone. False when there is no closing quote.
bool quotedValue(const std::string& text, size_t start, std::string& value) {
    if (start >= text.size() || text[start] != '"')
        return false;
    value.clear();
    for (size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '"')
            return true;
        // A backslash makes the next character literal, so \" adds a quote without ending the
        // value.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    return false;
}

size_t skipBlanks(const std::string& text, size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

// The folder that one line of user-dirs.dirs gives for XDG_DOCUMENTS_DIR, or "".
// The file's lines read XDG_DOCUMENTS_DIR="$HOME/Documents" or ="/absolute/path".
std::string documentsFolderFromLine(const std::string& line, const std::string& home) {
    static const std::string key = "XDG_DOCUMENTS_DIR";
    size_t i = skipBlanks(line, 0);
    // Only the key as a prefix is checked here; "XDG_DOCUMENTS_DIRX=" fails at the '=' test below.
    if (line.compare(i, key.size(), key) != 0)
        return "";
    i = skipBlanks(line, i + key.size());
    if (i >= line.size() || line[i] != '=')
        return "";
    std::string value;
    if (!quotedValue(line, skipBlanks(line, i + 1), value))
        return "";
    // With home "/home/a/", "$HOME/Docs" gives "/home/a/Docs/" and "$HOME" alone gives "/home/a/";
    // "$HOMEX" is rejected.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return withTrailingSlash(withoutTrailingSlash(home) + value.substr(5));
    // Anything neither $HOME-based nor absolute, such as a relative path, is ignored.
    if (!value.empty() && value[0] == '/')
        return withTrailingSlash(value);
    return "";
}

}  // namespace

std::string APIFileProperties::applicationPath() {
    std::vector<char> buffer(1024);
    for (;;) {
        // readlink neither terminates nor reports truncation, so a result that fills the buffer
        // may be cut and is read again into one twice the size.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return "";
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string APIFileProperties::userHomeFolder() {
    std::string home = environment("HOME");
    if (home.empty())
        home = passwordDatabaseHome();
    return withTrailingSlash(home);
}

std::string APIFileProperties::userDocumentsFolder(const std::string& home) {
    // A file that cannot be opened reads no lines, leaving the default below.
    std::ifstream dirs(userConfigFolder(home) + "user-dirs.dirs");
    std::string found;
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string folder = documentsFolderFromLine(line, home);
        // Each valid line replaces the one before, so the last one wins.
        if (!folder.empty())
            found = folder;
    }
    return found.empty() ? withTrailingSlash(home) + "Documents/" : found;
}

std::string APIFileProperties::userConfigFolder(const std::string& home) {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return withTrailingSlash(config);
    return withTrailingSlash(home) + ".config/";
}

bool APIFileProperties::currentDirectory(std::string& path) {
    std::vector<char> buffer(1024);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            path = buffer.data();
            return true;
        }
        // Only ERANGE, a buffer too small, is worth retrying.
        if (errno != ERANGE)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool APIFileProperties::changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool APIFileProperties::createPrivateDirectory(const std::string& path, std::string* reason) {
    // The process umask can only narrow S_IRWXU further, and mkdir fails when the path already
    // exists.
    if (mkdir(path.c_str(), S_IRWXU) == 0)
        return true;
    if (reason)
        *reason = lastSystemError();
    return false;
}

bool APIFileProperties::exists(const std::string& path) {
    // stat follows symbolic links, so a dangling link, or a path that cannot be searched, counts
    // as absent.
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

}  // namespace Fovix

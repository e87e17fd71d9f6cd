#include "File.h"

#include "APIFileProperties.h"
#include "Exception.h"

#include <ctime>
#include <iostream>

namespace Fovix {

std::string AppInfo::appname = "Fovix";
std::string AppInfo::expname = "";
std::vector<std::string> AppInfo::arguments;

File::PATH_ID_STRING::PATH_ID_STRING(const std::string& tag)
    : path(), tag(tag), tagLength(static_cast<int>(tag.size())) {}

File::PATH_ID_STRING File::STANDARD_PATH[6] = {
    PATH_ID_STRING("%APP%"),          PATH_ID_STRING("%RESOURCES%"),      PATH_ID_STRING("%USER_HOME%"),
    PATH_ID_STRING("%USER_SETTING%"), PATH_ID_STRING("%USER_DOCUMENTS%"), PATH_ID_STRING("%USER_DOCUMENTS_ROOT%"),
};

std::string File::settingRoot_;

namespace {

enum StandardPathIndex { APP, RESOURCES, USER_HOME, USER_SETTING, USER_DOCUMENTS, USER_DOCUMENTS_ROOT };

constexpr char OTHER_DEVIDER = File::PATH_DEVIDER == '/' ? '\\' : '/';

// `name` as one folder or file name: no separator inside, and not "." or "..",
// so that it stays in the folder it is put into.
std::string singleName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (name == "." || name == "..")
        name.assign(name.size(), '_');
    return name;
}

// How many characters at the start keep their prohibited characters: on
// Windows a drive letter and its colon ("C:\data"), which are no names there.
size_t keptPrefix(const std::string& path) {
#ifdef _WIN32
    const char drive = path.size() >= 2 && path[1] == ':' ? path[0] : 0;
    if ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))
        return 2;
#else
    (void)path;
#endif
    return 0;
}

void removeProhibited(std::string& path) {
    const size_t kept = keptPrefix(path);
    for (const char* c = File::PROHOBITED; *c; ++c) {
        size_t at = kept;
        while ((at = path.find(*c, at)) != std::string::npos)
            path.erase(at, 1);
    }
}

// Replaces every occurrence of `tag`, going on after each inserted text, so that
// a value that contains the tag itself is put in once.
void replaceEvery(std::string& path, const std::string& tag, const std::string& value) {
    size_t at = 0;
    while ((at = path.find(tag, at)) != std::string::npos) {
        path.replace(at, tag.size(), value);
        at += value.size();
    }
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    char text[64] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", local);
    return text;
}

}  // namespace

void File::initialize() {
    STANDARD_PATH[APP].path = APIFileProperties::applicationFolder();
    STANDARD_PATH[RESOURCES].path = STANDARD_PATH[APP].path.empty()
                                        ? ""
                                        : STANDARD_PATH[APP].path + "Resources" + PATH_DEVIDER;
    const std::string home = APIFileProperties::userHomeFolder();
    STANDARD_PATH[USER_HOME].path = home;
    STANDARD_PATH[USER_DOCUMENTS_ROOT].path = APIFileProperties::userDocumentsFolder(home);
    settingRoot_ = APIFileProperties::userConfigFolder(home);
    initialize_appname();
#ifndef _WIN32
    // On Windows the program stays in the directory it was started in. A new
    // account may lack even Documents/; a folder that cannot be made is said at
    // once, not by a failed save at the end of the experiment.
    const std::string& documents = STANDARD_PATH[USER_DOCUMENTS].path;
    if (APIFileProperties::changeDirectory(documents))
        return;
    APIFileProperties::createFoldersTo(documents);
    if (!APIFileProperties::changeDirectory(documents)) {
        std::string current;
        APIFileProperties::currentDirectory(current);
        std::cerr << "Fovix: the folder " << documents << " cannot be made or entered; the program stays in "
                  << current << std::endl;
    }
#else
    APIFileProperties::createFoldersTo(STANDARD_PATH[USER_DOCUMENTS].path);
#endif
}

void File::initialize_appname() {
    // Before initialize() the folder tags stand for nothing.
    if (STANDARD_PATH[USER_DOCUMENTS_ROOT].path.empty())
        return;
    const std::string appFolder = singleName(AppInfo::appname) + PATH_DEVIDER;
    STANDARD_PATH[USER_SETTING].path = settingRoot_ + appFolder;
    STANDARD_PATH[USER_DOCUMENTS].path = STANDARD_PATH[USER_DOCUMENTS_ROOT].path + appFolder;
    if (AppInfo::appname == "Fovix" && !AppInfo::expname.empty()) {
        STANDARD_PATH[USER_SETTING].path += singleName(AppInfo::expname) + PATH_DEVIDER;
#ifdef _WIN32
        STANDARD_PATH[USER_DOCUMENTS].path += singleName(AppInfo::expname) + PATH_DEVIDER;
#endif
    }
}

std::string File::decodePath(const std::string& path) {
    initialize_appname();
    std::string result = replacePathDevider(path);
    removeProhibited(result);
    for (const PATH_ID_STRING& entry : STANDARD_PATH) {
        const size_t at = result.find(entry.tag);
        if (at != std::string::npos)
            result.replace(at, static_cast<size_t>(entry.tagLength), entry.path);
    }
    replaceEvery(result, "%TIME_", localTimeText());
    replaceEvery(result, "%EXPNAME_", singleName(AppInfo::expname));
    return result;
}

std::string File::decodePath(const char* path) {
    if (!path)
        throw Exception(typeid(File), "ARGUMENT ERROR", "path must not be a null pointer.");
    return decodePath(std::string(path));
}

std::string File::replacePathDevider(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == OTHER_DEVIDER)
            c = PATH_DEVIDER;
    return result;
}

std::string File::getCurrentDirectory() {
    std::string path;
    if (!APIFileProperties::currentDirectory(path))
        throw Exception("failed to get current directory name.");
    return path;
}

void File::setCurrentDirectory(const std::string& path, bool create) {
    if (APIFileProperties::changeDirectory(path) || !create)
        return;
    APIFileProperties::createPrivateDirectory(path);
    APIFileProperties::changeDirectory(path);
}

void File::setCurrentDirectoryDefault() {
    initialize_appname();
#ifndef _WIN32
    // On Windows the program stays in the directory it was started in.
    setCurrentDirectory(STANDARD_PATH[USER_DOCUMENTS].path, true);
#else
    APIFileProperties::createFoldersTo(STANDARD_PATH[USER_DOCUMENTS].path);
#endif
}

}  // namespace Fovix

/*
 * Finds the file of an installed font by its face name, through the registry list of fonts, first
 * for the machine and then for the current user. Names are compared lower-cased without blanks.
 * Each registry value name is split into its face names. A file name without a drive or share
 * prefix is taken as relative to the system's Fonts folder.
 */
#include "APIFontProperties.h"

#include "Win32.h"

#include <cctype>
#include <vector>

namespace Fovix {

namespace {

const char* const font_list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Lower case without blanks, the form names are compared in.
std::string comparable(const std::string& name) {
    // "Arial Black" becomes "arialblack", so "ArialBlack" and "arial black" match it as well.
    std::string s;
    for (char ch : name)
        if (ch != ' ')
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The face names of a value name: "A & B (TrueType)" gives A and B.
std::vector<std::string> faceNames(std::string value) {
    // A trailing kind in parentheses is dropped first: "Cambria & Cambria Math (TrueType)" gives
    // "Cambria" and "Cambria Math"; a name without " & " gives itself alone.
    const std::size_t kind = value.rfind(" (");
    if (kind != std::string::npos && value.back() == ')')
        value.erase(kind);
    std::vector<std::string> names;
    for (std::size_t from = 0;;) {
        const std::size_t sep = value.find(" & ", from);
        names.push_back(value.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
        if (sep == std::string::npos)
            return names;
        from = sep + 3;
    }
}

std::string fontsFolder() {
    char windows[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    // Falls back to C:\Windows when the system reports nothing or a path too long for the buffer.
    std::string folder = length > 0 && length < MAX_PATH ? windows : "C:\\Windows";
    return folder + "\\Fonts\\";
}

// The file of the first value under root that names one of wanted.
bool search(HKEY root, const std::vector<std::string>& wanted, std::string& file) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, font_list, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    // data keeps one byte spare, so the value can be terminated at data[dataLength].
    std::vector<char> name(16384), data(4 * MAX_PATH);
    for (DWORD i = 0; !found; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size()), dataLength = static_cast<DWORD>(data.size() - 1);
        DWORD type = 0;
        const LONG status = RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &dataLength);
        // A value too long for the buffers is skipped; ERROR_NO_MORE_ITEMS or any other error ends
        // the enumeration.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        data[dataLength] = '\0';
        for (const std::string& face : faceNames(std::string(name.data(), nameLength))) {
            for (const std::string& w : wanted) {
                if (comparable(face) == w) {
                    file = data.data();
                    // An empty file name does not count, and the search goes on to the next value.
                    found = !file.empty();
                }
            }
        }
    }
    RegCloseKey(key);
    return found;
}

}  // namespace

bool APIFontProperties::find(const std::string& name, Location& found) {
    // A name also matches its Regular face: "Arial" finds a value named "Arial Regular
    // (TrueType)".
    const std::vector<std::string> wanted = {comparable(name), comparable(name + " Regular")};
    std::string file;
    if (!search(HKEY_LOCAL_MACHINE, wanted, file) && !search(HKEY_CURRENT_USER, wanted, file))
        return false;
    // A drive colon or two leading backslashes mark a full path; anything else is a bare file name
    // under the Fonts folder.
    const bool whole = file.find(':') != std::string::npos || file.rfind("\\\\", 0) == 0;
    found.file = whole ? file : fontsFolder() + file;
    found.faceIndex = 0;
    return true;
}

}  // namespace Fovix

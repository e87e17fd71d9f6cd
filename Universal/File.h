#ifndef FOVIX_FILE_H
#define FOVIX_FILE_H

#include <string>
#include <vector>

namespace Fovix {

// The names that the per-user folders carry, and the program's command line.
// A program may assign appname and expname at any time; every later
// File::decodePath uses the new values.
//
//   // started as:  ./experiment P07 2
//   void fovix_main() {
//       const std::vector<std::string>& args = AppInfo::arguments;   // {"P07", "2"}
//       AppInfo::expname = args.size() > 0 ? args[0] : "test";
//       const int session = args.size() > 1 ? std::stoi(args[1]) : 1;
//       ...
//       screenshot.save("%USER_DOCUMENTS%%EXPNAME_-%TIME_.png");   // P07-20240315_140502.png
//   }
class AppInfo {
public:
    static std::string appname;  // "Fovix" at start: names the per-user folders
    static std::string expname;  // "" at start: the experiment sub-folder and "%EXPNAME_"

    // The command line's arguments after the program's name, as the shell
    // split them, stored by the framework's entry point before fovix_main runs
    // (on Windows split by the C run-time's rules, in the ANSI code page).
    // Empty for a program started without arguments.
    static std::vector<std::string> arguments;
};

// Paths with tags for the standard folders, and the current directory.
//
//   picture.load("%APP%Spintop.png");                 // beside the program
//   picture.save("%USER_DOCUMENTS%shot%TIME_.png");   // time-stamped, in ~/Documents/Fovix/
//   std::string log = File::decodePath("%USER_SETTING%log.txt");
//
// Folder tags, each replaced by a folder that ends with '/' (Linux):
//   "%APP%"                  the folder of the running executable
//   "%RESOURCES%"            %APP% + "Resources/"
//   "%USER_HOME%"            $HOME, or the password database's home when HOME is unset or empty
//   "%USER_SETTING%"         $XDG_CONFIG_HOME (else %USER_HOME% + ".config/") + appname + "/",
//                            then expname + "/" when appname is "Fovix" and expname is not empty
//   "%USER_DOCUMENTS%"       %USER_DOCUMENTS_ROOT% + appname + "/"
//   "%USER_DOCUMENTS_ROOT%"  XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else %USER_HOME% + "Documents/"
// File-name tags:
//   "%TIME_"                 local time of the decoding as YYYYMMDD_HHMMSS
//   "%EXPNAME_"              AppInfo::expname
//
// appname and expname always enter a path as one folder or file name: each '/'
// or '\' in them becomes '_', and a name "." or ".." has its dots made '_', so a
// name can never lead out of the folder it is meant for.
// All members are static.
class File {
public:
    // One folder tag and the folder it stands for (empty until initialize()).
    struct PATH_ID_STRING {
        std::string path;
        std::string tag;
        int tagLength;

        explicit PATH_ID_STRING(const std::string& tag);
    };

    // The folder tags, in the order of substitution: %APP%, %RESOURCES%,
    // %USER_HOME%, %USER_SETTING%, %USER_DOCUMENTS%, %USER_DOCUMENTS_ROOT%.
    static PATH_ID_STRING STANDARD_PATH[6];

#ifdef _WIN32
    static constexpr char PATH_DEVIDER = '\\';
#else
    static constexpr char PATH_DEVIDER = '/';
#endif

    // The nine characters that decodePath removes from the path it is given.
    static constexpr char PROHOBITED[] = ";,:*?\"<>|";

    // Finds the standard folders and makes %USER_DOCUMENTS% the current
    // directory, creating each of its folders that is missing (mode 0700: on a
    // new account both Documents/ and Documents/Fovix/). When the folder still
    // cannot be made or entered, the current directory stays as it was and one
    // line on standard error says so:
    //   Fovix: the folder /home/ann/Documents/Fovix/ cannot be made or entered; the program stays in /home/ann
    // The framework's start-up calls it once.
    static void initialize();

    // Rebuilds %USER_SETTING% and %USER_DOCUMENTS% from the AppInfo names.
    // Does nothing before initialize().
    static void initialize_appname();

    // The path with its tags resolved, in this order: the other platform's
    // separator ('\' here) becomes PATH_DEVIDER; the PROHOBITED characters are
    // removed (from the given text only, not from the folders put in later, and
    // on Windows not from a drive letter's "C:" at the start);
    // the first occurrence of each folder tag is replaced, in table order;
    // every "%TIME_" and then every "%EXPNAME_" is replaced. Never fails.
    static std::string decodePath(const std::string& path);
    // The same; throws "ARGUMENT ERROR" for a null pointer.
    static std::string decodePath(const char* path);

    // A copy with every '\' replaced by PATH_DEVIDER.
    static std::string replacePathDevider(const std::string& path);

    // The process's current directory, of any length. Throws
    // Exception("failed to get current directory name.") when the system cannot
    // give it (for example when the folder was removed).
    static std::string getCurrentDirectory();

    // Makes `path` the current directory. When that fails and `create` is true,
    // creates the folder (owner only, mode 0700; its parent must exist) and
    // tries once more. Reports nothing: on failure the directory stays as it was.
    static void setCurrentDirectory(const std::string& path, bool create);

    // setCurrentDirectory(%USER_DOCUMENTS%, true).
    static void setCurrentDirectoryDefault();

private:
    // The folder under which %USER_SETTING% puts appname.
    static std::string settingRoot_;
};

}  // namespace Fovix

#endif

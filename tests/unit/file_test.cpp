/*
 * Tests how File turns tagged paths such as "%APP%" or "%USER_DOCUMENTS%" into folders, removes
 * the listed characters, and reads and changes the current directory. The Paths fixture gives each
 * test its own HOME, unsets XDG_CONFIG_HOME and resets the AppInfo names, so each test arranges
 * the environment before it calls File::initialize, which reads it. The parameterised suites reuse
 * that fixture to run tables of user-dirs.dirs texts, tags, removed characters and application or
 * experiment names. The last tests launch the separate file_probe program with a prepared
 * environment and read its name=value output to check what a whole program does at start.
 */
#include "Exception.h"
#include "File.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Fovix::AppInfo;
using Fovix::Exception;
using Fovix::File;

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for the life of the guard.
class EnvironmentVariable {
public:
    // The value at construction is kept, if there is one, so the destructor can put it back; a
    // variable that did not exist is unset again, not set to empty.
    explicit EnvironmentVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            saved_ = value;
    }
    // Puts back the state seen at construction, whatever set and unset did in between.
    ~EnvironmentVariable() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void unset() { unsetenv(name_); }

private:
    // The pointer is kept as given, so the text must outlive the guard; Paths passes string
    // literals.
    const char* name_;
    // Empty means the variable did not exist, which is not the same as existing with an empty
    // value.
    std::optional<std::string> saved_;
};

// Makes every missing parent folder first, so a file such as ".config/user-dirs.dirs" can be
// written into a fresh home.
void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// The home File is expected to use when HOME is unset or empty: the account's password-database
// entry plus one slash, or "/" when the lookup finds no entry.
std::string passwordDatabaseHome() {
    const passwd* entry = getpwuid(getuid());
    return entry ? std::string(entry->pw_dir) + "/" : "/";
}

// Each test gets a home folder of its own, no XDG settings and the initial
// AppInfo names; the current directory and the environment are put back after it.
class Paths : public ::testing::Test {
protected:
    // HOME points into the temporary folder, so any folder File::initialize makes stays inside it;
    // with XDG_CONFIG_HOME unset, settings default to the home's ".config".
    void SetUp() override {
        // Kept for TearDown, because initialize and setCurrentDirectory move the whole process.
        savedDirectory_ = fs::current_path();
        home_ = temporary_.path() + "/home";
        fs::create_directory(home_);
        homeVariable_.set(home_);
        configVariable_.unset();
        AppInfo::appname = "Fovix";
        AppInfo::expname = "";
    }
    // The AppInfo names are global and shared by all tests, so they are reset after each test as
    // well as before it.
    void TearDown() override {
        fs::current_path(savedDirectory_);
        AppInfo::appname = "Fovix";
        AppInfo::expname = "";
    }

    FovixTest::TemporaryFolder temporary_;
    std::string home_;
    // These guards put back the runner's own HOME and XDG_CONFIG_HOME when the fixture is
    // destroyed.
    EnvironmentVariable homeVariable_{"HOME"};
    EnvironmentVariable configVariable_{"XDG_CONFIG_HOME"};

private:
    fs::path savedDirectory_;
};

}  // namespace

// ---- Standard folders on Linux ----

TEST_F(Paths, StandardFoldersFollowHomeAndTheExecutable) {
    // The application folder is where the test program lives; settings go under
    // home/.config/<appname>/ and documents under home/Documents/<appname>/; every expansion ends
    // with one slash.
    File::initialize();
    const std::string app = std::string(FOVIX_TEST_PROGRAM_DIR) + "/";
    EXPECT_EQ(File::decodePath("%APP%"), app);
    EXPECT_EQ(File::decodePath("%RESOURCES%"), app + "Resources/");
    EXPECT_EQ(File::decodePath("%USER_HOME%"), home_ + "/");
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/Fovix/");
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), home_ + "/Documents/Fovix/");
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS_ROOT%"), home_ + "/Documents/");
}

TEST_F(Paths, HomeEndsWithOneSeparator) {
    // A HOME that already ends in a slash gets no second one: "%USER_HOME%a" must give home +
    // "/a", not home + "//a".
    homeVariable_.set(home_ + "/");
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_HOME%a"), home_ + "/a");
}

// Both an unset HOME and an empty HOME must fall back to the password database.
TEST_F(Paths, UnsetOrEmptyHomeComesFromThePasswordDatabase) {
    homeVariable_.unset();
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_HOME%"), passwordDatabaseHome());
    homeVariable_.set("");
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_HOME%"), passwordDatabaseHome());
}

// An absolute XDG_CONFIG_HOME replaces home/.config; a relative one is ignored and the default is
// used; initialize runs again after each change so the new value is read.
TEST_F(Paths, SettingsFolderUsesAnAbsoluteXdgConfigHomeOnly) {
    configVariable_.set(temporary_.path() + "/config");
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), temporary_.path() + "/config/Fovix/");

    configVariable_.set("relative/config");
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/Fovix/");
}

// One row of the table: the text written to home/.config/user-dirs.dirs and the documents root
// initialize must derive from it.
struct UserDirsCase {
    const char* file;      // contents of user-dirs.dirs
    const char* expected;  // the documents root, "~" standing for the home folder
};

// Used by gtest to name a failing parameter; the file text identifies the case.
void PrintTo(const UserDirsCase& c, std::ostream* out) { *out << c.file; }

class UserDirs : public Paths, public ::testing::WithParamInterface<UserDirsCase> {};

// A leading "~" in the expected value is replaced by this test's home, e.g. "~/Papers/" becomes
// home + "/Papers/"; the application documents folder is always that root plus "Fovix/".
TEST_P(UserDirs, DocumentsRootComesFromXdgDocumentsDir) {
    writeFile(home_ + "/.config/user-dirs.dirs", GetParam().file);
    File::initialize();
    std::string expected = GetParam().expected;
    if (expected[0] == '~')
        expected = home_ + expected.substr(1);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS_ROOT%"), expected);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), expected + "Fovix/");
}

// Accepted: other keys are skipped, a trailing slash is not doubled, a bare $HOME works, spaces
// around the key and "=" are allowed, escaped quotes are unescaped, and the last assignment wins.
// A comment line, a relative path, "$HOMEWORK", an unclosed quote or no XDG_DOCUMENTS_DIR at all
// falls back to ~/Documents/.
INSTANTIATE_TEST_SUITE_P(
    Linux, UserDirs,
    ::testing::Values(UserDirsCase{"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
                                   "~/Papers/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n", "~/Papers/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "~/"},
                      UserDirsCase{"  XDG_DOCUMENTS_DIR = \"/srv/lab docs\"\n", "/srv/lab docs/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Work\\\"\"\n", "~/My \"Work\"/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "~/B/"},
                      UserDirsCase{"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", "~/Documents/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"relative/Docs\"\n", "~/Documents/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOMEWORK/Docs\"\n", "~/Documents/"},
                      UserDirsCase{"XDG_DOCUMENTS_DIR=\"$HOME/Unclosed\n", "~/Documents/"},
                      UserDirsCase{"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "~/Documents/"}));

TEST_F(Paths, UserDirsIsReadFromXdgConfigHome) {
    configVariable_.set(temporary_.path() + "/config");
    writeFile(temporary_.path() + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
    writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Ignored\"\n");
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS_ROOT%"), home_ + "/Elsewhere/");
}

// ---- decodePath ----

TEST_F(Paths, BackslashesBecomeSlashes) {
    // Every backslash becomes a slash, and a doubled leading pair stays two slashes rather than
    // being merged.
    EXPECT_EQ(File::replacePathDevider("img\\a.png"), "img/a.png");
    EXPECT_EQ(File::replacePathDevider("\\\\lab\\data\\"), "//lab/data/");
    File::initialize();
    // decodePath converts the text after a tag in the same way.
    EXPECT_EQ(File::decodePath("%APP%img\\a.png"), File::decodePath("%APP%") + "img/a.png");
}

// Unknown tags, a tag without its closing "%", a lone "%" and the empty string pass through
// unchanged; none of these contain a listed character.
TEST_F(Paths, PathWithoutTagsOrListedCharactersIsUnchanged) {
    File::initialize();
    for (const char* path : {"/tmp/data/run 1.png", "relative/a-b_c.d", "", "%FOO%/x%", "%APP", "100%"})
        EXPECT_EQ(File::decodePath(path), path);
}

class Prohibited : public Paths, public ::testing::WithParamInterface<char> {};

// The character goes at the start, twice in the middle and at the end; for ';' the path
// ";a;;b.png;" must come out as "ab.png".
TEST_P(Prohibited, CharacterIsRemovedWherever) {
    const char c = GetParam();
    const std::string path = std::string(1, c) + "a" + c + c + "b.png" + c;
    EXPECT_EQ(File::decodePath(path), "ab.png");
}

// These are the nine characters of File::PROHOBITED, checked in the next test.
INSTANTIATE_TEST_SUITE_P(Nine, Prohibited, ::testing::Values(';', ',', ':', '*', '?', '"', '<', '>', '|'));

TEST_F(Paths, RemovalAppliesToTheGivenTextOnlyNotToFolders) {
    EXPECT_EQ(std::string(File::PROHOBITED), ";,:*?\"<>|");
    // No tag is used here, so these decode without initialize.
    EXPECT_EQ(File::decodePath("data:1?.png"), "data1.png");
    EXPECT_EQ(File::decodePath("a;b,c|d.png"), "abcd.png");

    // A home holding listed characters keeps them in its expansion, while the same characters in
    // the caller's text are removed.
    const std::string oddHome = temporary_.path() + "/lab:1;a,b";
    homeVariable_.set(oddHome);
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_HOME%x:y.png"), oddHome + "/xy.png");
    // A colon that splits a tag removes before the tag is looked for.
    EXPECT_EQ(File::decodePath("%USER_:HOME%"), oddHome + "/");
}

class FirstOccurrence : public Paths, public ::testing::WithParamInterface<const char*> {};

// The expansion must end with a slash, and a second copy of the tag is left as text:
// "%APP%x%APP%y" gives the application folder + "x%APP%y".
TEST_P(FirstOccurrence, OnlyTheFirstTagIsReplaced) {
    File::initialize();
    const std::string tag = GetParam();
    const std::string folder = File::decodePath(tag);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(File::decodePath(tag + "x" + tag + "y"), folder + "x" + tag + "y");
}

INSTANTIATE_TEST_SUITE_P(SixTags, FirstOccurrence,
                         ::testing::Values("%APP%", "%RESOURCES%", "%USER_HOME%", "%USER_SETTING%",
                                           "%USER_DOCUMENTS%", "%USER_DOCUMENTS_ROOT%"));

// Both tags start with "%USER_DOCUMENTS", yet each must resolve to its own folder: the root to
// home/Documents/, the other to the Fovix folder below it.
TEST_F(Paths, DocumentsRootIsNotTakenForTheApplicationDocuments) {
    File::initialize();
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS_ROOT%f.png"), home_ + "/Documents/f.png");
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%f.png"), home_ + "/Documents/Fovix/f.png");
}

// Unlike the folder tags, every "%TIME_" is replaced, all with one local-time stamp in the form
// YYYYMMDD_HHMMSS; stamps taken just before and after decoding allow for a second boundary crossed
// meanwhile.
TEST_F(Paths, TimeTagsGetOneLocalTimeStamp) {
    auto stamp = [] {
        const std::time_t now = std::time(nullptr);
        char text[64];
        std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", std::localtime(&now));
        return std::string(text);
    };
    const std::string before = stamp();
    const std::string decoded = File::decodePath("shot%TIME_.png%TIME_");
    const std::string after = stamp();

    std::smatch match;
    ASSERT_TRUE(std::regex_match(decoded, match, std::regex("shot(\\d{8}_\\d{6})\\.png(\\d{8}_\\d{6})")))
        << decoded;
    EXPECT_EQ(match[1], match[2]);
    EXPECT_TRUE(match[1] == before || match[1] == after) << match[1] << " not " << before;
}

// An empty experiment name makes the tag vanish, every occurrence is replaced, and the value
// depends on expname only, not on appname.
TEST_F(Paths, ExperimentNameTagTakesTheExperimentName) {
    EXPECT_EQ(File::decodePath("%EXPNAME_result.png"), "result.png");
    AppInfo::expname = "exp1";
    EXPECT_EQ(File::decodePath("%EXPNAME_/r-%EXPNAME_.png"), "exp1/r-exp1.png");
    AppInfo::appname = "Other";
    EXPECT_EQ(File::decodePath("%EXPNAME_.png"), "exp1.png");
}

// The folder names expected below home/.config/ and home/Documents/ for one pair of AppInfo names.
struct ExtensionCase {
    const char* appname;
    const char* expname;
    const char* setting;    // below the settings root
    const char* documents;  // below the documents root
};

void PrintTo(const ExtensionCase& c, std::ostream* out) {
    *out << "appname \"" << c.appname << "\" expname \"" << c.expname << "\"";
}

class ExperimentExtension : public Paths, public ::testing::WithParamInterface<ExtensionCase> {};

// The names are set after initialize and still take effect, so the application folders follow the
// names current at each decodePath call.
TEST_P(ExperimentExtension, OnlyTheSettingsFolderOfFovixGetsTheExperiment) {
    File::initialize();
    AppInfo::appname = GetParam().appname;
    AppInfo::expname = GetParam().expname;
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/" + GetParam().setting);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), home_ + "/Documents/" + GetParam().documents);
    // The folders are rebuilt from their roots at each decoding.
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/" + GetParam().setting);
}

// Only appname exactly "Fovix" with a non-empty expname gets the experiment folder in settings;
// "fovix" does not, and documents never get one.
INSTANTIATE_TEST_SUITE_P(Names, ExperimentExtension,
                         ::testing::Values(ExtensionCase{"Fovix", "", "Fovix/", "Fovix/"},
                                           ExtensionCase{"Fovix", "exp1", "Fovix/exp1/", "Fovix/"},
                                           ExtensionCase{"Other", "exp1", "Other/", "Other/"},
                                           ExtensionCase{"fovix", "exp1", "fovix/", "fovix/"}));

// Decoding again must not stack further experiment folders, and moving appname away and back
// brings the same folder back.
TEST_F(Paths, NamesFollowAppInfoAndRepeatedDecodingKeepsTheFolders) {
    File::initialize();
    AppInfo::expname = "exp1";
    const std::string first = File::decodePath("%USER_SETTING%");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(File::decodePath("%USER_SETTING%"), first);
    AppInfo::appname = "Other";
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/Other/");
    AppInfo::appname = "Fovix";
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), first);
}

struct UnsafeNameCase {
    const char* appname;
    const char* expname;
    const char* setting;    // below the settings root
    const char* documents;  // below the documents root
    // Also checked after the documents folder, so the experiment name is put in as one file name.
    const char* expTag;     // what "%EXPNAME_" becomes
};

void PrintTo(const UnsafeNameCase& c, std::ostream* out) {
    *out << "appname \"" << c.appname << "\" expname \"" << c.expname << "\"";
}

class UnsafeNames : public Paths, public ::testing::WithParamInterface<UnsafeNameCase> {};

// Names that could climb out of or split the folder must become a single path component in every
// expansion.
TEST_P(UnsafeNames, NamesStayOneFolderOrFileName) {
    File::initialize();
    AppInfo::appname = GetParam().appname;
    AppInfo::expname = GetParam().expname;
    EXPECT_EQ(File::decodePath("%USER_SETTING%"), home_ + "/.config/" + GetParam().setting);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%"), home_ + "/Documents/" + GetParam().documents);
    EXPECT_EQ(File::decodePath("%USER_DOCUMENTS%%EXPNAME_"),
              home_ + "/Documents/" + GetParam().documents + GetParam().expTag);
}

// From the table: every slash or backslash becomes "_", and a name that is just "." or ".." has
// each dot replaced by "_", while "..." and dots beside other characters stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Names, UnsafeNames,
    ::testing::Values(UnsafeNameCase{"../..", "", ".._../", ".._../", ""},
                      UnsafeNameCase{"..", "", "__/", "__/", ""}, UnsafeNameCase{".", "", "_/", "_/", ""},
                      UnsafeNameCase{"Lab\\Study", "", "Lab_Study/", "Lab_Study/", ""},
                      UnsafeNameCase{"Fovix", "../../.ssh", "Fovix/.._.._.ssh/", "Fovix/", ".._.._.ssh"},
                      UnsafeNameCase{"Fovix", "..", "Fovix/__/", "Fovix/", "__"},
                      UnsafeNameCase{"Fovix", "/etc/passwd", "Fovix/_etc_passwd/", "Fovix/", "_etc_passwd"},
                      UnsafeNameCase{"Fovix", "...", "Fovix/.../", "Fovix/", "..."}));

// Each occurrence in the given path is replaced once, and the inserted name is not searched again,
// so tags inside it, "%EXPNAME_" or "%TIME_", stay literal.
TEST_F(Paths, ExperimentNameHoldingItsOwnTagIsPutInOnce) {
    AppInfo::expname = "%EXPNAME_";
    EXPECT_EQ(File::decodePath("a%EXPNAME_b%EXPNAME_"), "a%EXPNAME_b%EXPNAME_");
    AppInfo::expname = "x%TIME_";
    EXPECT_EQ(File::decodePath("%EXPNAME_"), "x%TIME_");
}

// The const char* overload is used; a null pointer is reported as an Exception of type File with
// the exact title and message below.
TEST_F(Paths, NullPathIsAnArgumentError) {
    const char* path = nullptr;
    try {
        File::decodePath(path);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.type, typeid(File));
        EXPECT_EQ(e.title, "ARGUMENT ERROR");
        EXPECT_EQ(e.message, "path must not be a null pointer.");
    }
}

// ---- Current directory ----

TEST_F(Paths, SetCurrentDirectoryCreatesOnlyWhenAskedAndOnlyTheLastFolder) {
    // With create false a missing folder is neither made nor entered; with create true only the
    // last folder is made, so a path whose parent is missing is neither made nor entered either.
    const std::string start = File::getCurrentDirectory();
    const std::string missing = temporary_.path() + "/new";

    File::setCurrentDirectory(missing, false);
    EXPECT_EQ(File::getCurrentDirectory(), start);
    EXPECT_FALSE(fs::exists(missing));

    File::setCurrentDirectory(missing + "/deeper", true);
    EXPECT_EQ(File::getCurrentDirectory(), start);
    EXPECT_FALSE(fs::exists(missing));

    File::setCurrentDirectory(missing, true);
    EXPECT_EQ(File::getCurrentDirectory(), missing);
    struct stat info {};
    ASSERT_EQ(stat(missing.c_str(), &info), 0);
    // A folder made here is for the owner only.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // Entering a folder that exists with create true works and makes nothing.
    File::setCurrentDirectory(temporary_.path(), true);
    EXPECT_EQ(File::getCurrentDirectory(), temporary_.path());
}

// initialize makes and enters home/Documents/Fovix; afterwards setCurrentDirectoryDefault enters
// the documents folder of whatever appname is then current.
TEST_F(Paths, InitializeEntersTheApplicationDocumentsFolderMakingWhatIsMissing) {
    const std::string start = File::getCurrentDirectory();
    File::initialize();
    EXPECT_EQ(File::getCurrentDirectory(), home_ + "/Documents/Fovix");

    fs::current_path(start);
    AppInfo::appname = "Other";
    File::setCurrentDirectoryDefault();
    EXPECT_EQ(File::getCurrentDirectory(), home_ + "/Documents/Other");
}

TEST_F(Paths, CurrentDirectoryHasNoLengthLimit) {
    // Deeper than both 1024 characters and the kernel's one-page limit.
    const std::string name(200, 'd');
    // The chain is built with relative mkdir and chdir of one 200-character name until the full
    // path passes 6000 characters; depth counts the levels for the cleanup.
    std::string expected = temporary_.path();
    fs::current_path(expected);
    int depth = 0;
    for (; expected.size() < 6000; ++depth) {
        ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        expected += "/" + name;
    }
    // getCurrentDirectory must report the whole path, not a truncated one.
    EXPECT_EQ(File::getCurrentDirectory(), expected);
    // Removed step by step: whole paths this long are refused by the system.
    for (; depth > 0; --depth) {
        // Each rmdir runs from the parent with the short relative name.
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(name.c_str()), 0);
    }
}

// Removing the folder the process stands in makes the lookup fail; this is a plain Exception with
// an empty title, and to_s joins class name, bracketed title and message.
TEST_F(Paths, CurrentDirectoryThatIsGoneIsAnError) {
    const std::string gone = temporary_.path() + "/gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    try {
        File::getCurrentDirectory();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.type, typeid(Exception));
        EXPECT_EQ(e.title, "");
        EXPECT_EQ(e.message, "failed to get current directory name.");
        EXPECT_EQ(e.to_s(), "Fovix::Exception [] failed to get current directory name.");
    }
}

// ---- Start-up of a whole program ----

namespace {

// The lines "name=value" that file_probe prints; its standard error into `errors`.
std::map<std::string, std::string> probeFolders(const std::vector<std::string>& env,
                                                std::string* errors = nullptr) {
    // A nonzero exit is reported as a failure, but the output is still read.
    const auto result = FovixTest::runProgram(FovixTest::testProgram("file_probe"), {}, env);
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    if (errors)
        *errors = result.errors;
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line))
        values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return values;
}

}  // namespace

TEST_F(Paths, ProgramStartsInTheApplicationDocumentsFolder) {
    // The documents root comes from an absolute XDG_DOCUMENTS_DIR in the home's user-dirs.dirs.
    const std::string documents = temporary_.path() + "/docs";
    fs::create_directory(documents);
    writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    auto folders = probeFolders({"HOME=" + home_, "XDG_CONFIG_HOME"});
    EXPECT_EQ(folders["cwd"], documents + "/Fovix");
    EXPECT_EQ(folders["%USER_DOCUMENTS%"], documents + "/Fovix/");
    EXPECT_EQ(folders["%USER_HOME%"], home_ + "/");
    EXPECT_EQ(folders["%APP%"], std::string(FOVIX_TEST_PROGRAM_DIR) + "/");
    struct stat info {};
    ASSERT_EQ(stat((documents + "/Fovix").c_str(), &info), 0);
    // The application folder the program makes at start is for the owner only.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The settings folder is not created.
    folders = probeFolders({"HOME=" + home_, "XDG_CONFIG_HOME=" + temporary_.path() + "/cfg"});
    // The settings folder is reported from XDG_CONFIG_HOME but never created.
    EXPECT_EQ(folders["%USER_SETTING%"], temporary_.path() + "/cfg/Fovix/");
    EXPECT_FALSE(fs::exists(temporary_.path() + "/cfg"));
}

// A new account: no Documents folder yet. Both folders are made, for the owner only.
TEST_F(Paths, ProgramOnANewAccountStartsInANewDocumentsFolder) {
    std::string errors;
    EXPECT_EQ(probeFolders({"HOME=" + home_, "XDG_CONFIG_HOME"}, &errors)["cwd"], home_ + "/Documents/Fovix");
    // Making the folders succeeds silently: nothing on standard error.
    EXPECT_EQ(errors, "");
    for (const char* folder : {"/Documents", "/Documents/Fovix"}) {
        struct stat info {};
        ASSERT_EQ(stat((home_ + folder).c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }

    // A documents folder named in user-dirs.dirs gets its whole chain too.
    const std::string documents = temporary_.path() + "/lab/data/docs";
    writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    EXPECT_EQ(probeFolders({"HOME=" + home_, "XDG_CONFIG_HOME"})["cwd"], documents + "/Fovix");
}

// A home that is a file: the folder cannot be made, which one line on standard
// error says at start; the program runs on in the folder it was started from.
TEST_F(Paths, ProgramSaysOnceWhenTheDocumentsFolderCannotBeMade) {
    const std::string home = temporary_.path() + "/not-a-folder";
    // A regular file as home, so nothing can be made below it.
    writeFile(home, "");
    const std::string start = fs::current_path().string();
    std::string errors;
    EXPECT_EQ(probeFolders({"HOME=" + home, "XDG_CONFIG_HOME"}, &errors)["cwd"], start);
    // The message names the application, the folder with its trailing slash and the folder kept,
    // and ends with exactly one newline.
    EXPECT_EQ(errors, "Fovix: the folder " + home +
                          "/Documents/Fovix/ cannot be made or entered; "
                          "the program stays in " +
                          start + "\n");
}

#ifndef FOVIX_WIN_TEST_SUPPORT_H
#define FOVIX_WIN_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Helpers for the Windows tests, which run under wine on an X server that they
// share one after the other.
namespace FovixWinTest {

struct ProcessResult {
    std::string output;  // standard output
    unsigned long exitCode = 0;
    bool timedOut = false;  // ended by the test after the time-out
};

// Starts `program` with the command line `arguments`, collects its standard
// output, and waits at most `timeoutSeconds` (then ends it with status 99).
ProcessResult runProgram(const std::string& program, const std::string& arguments = "",
                         double timeoutSeconds = 30);

// A started program that runs beside the test; ended by its destructor.
class RunningProgram {
public:
    // `showCommand` other than -1 is passed to the program as its launcher's
    // show command (STARTUPINFO's wShowWindow, as `start /min` does).
    RunningProgram(const std::string& program, const std::string& arguments, const std::string& folder = "",
                   int showCommand = -1);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Waits for the program to end; false after `timeoutSeconds`.
    bool wait(double timeoutSeconds, unsigned long& exitCode);
    bool running() const;
    // Ends the program at once (TerminateProcess) with status 99.
    void terminate();

private:
    void* process = nullptr;
    void* thread = nullptr;
};

// A program of the Windows tests, built beside the running test executable.
std::string testProgram(const std::string& name);
// A copy of that program in a folder of its own, where no fovix-guardian.exe
// is beside it; the folder goes with the object.
class LoneProgram {
public:
    explicit LoneProgram(const std::string& name);
    ~LoneProgram();
    LoneProgram(const LoneProgram&) = delete;
    LoneProgram& operator=(const LoneProgram&) = delete;
    const std::string& path() const { return exe; }

private:
    std::string folder, exe;
};
// The folder of the running executable, with a trailing backslash.
std::string ownFolder();

// The screen as the X server shows it, 8-bit RGB, rows top first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
Screenshot captureScreen();

// The display's gamma ramp as the X server reports it, and loading one.
struct Ramp {
    std::uint16_t entries[3 * 256];
};
Ramp displayRamp();
void loadDisplayRamp(const Ramp& ramp);
// Entries within the server's precision of each other.
bool sameRamp(const Ramp& a, const Ramp& b);
// The display's own ramp for gamma g: entry i is 65535 (i / 255)^(1 / g).
Ramp gammaRamp(double g);

int screenWidth();
int screenHeight();

// Calls `condition` about every 50 ms until it is true; false after the time-out.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds);

// Keys and buttons through the system's input queue (SendInput), with the
// key's scan code; `extended` sends it with the E0 prefix, as the keys beside
// the main block do (keypad Enter is VK_RETURN extended).
void sendKey(int virtualKey, bool down, bool extended = false);
void tapKey(int virtualKey);

// Waits until a top-level window of `className` exists; false after the time-out.
bool waitForWindow(const char* className, double timeoutSeconds);

// A message box with this caption shown by another program: its text, and
// the box answered with OK; "" when there is none.
std::string answerMessageBoxOf(const char* caption);

}  // namespace FovixWinTest

#endif

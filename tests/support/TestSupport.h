#ifndef FOVIX_TEST_SUPPORT_H
#define FOVIX_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace FovixTest {

// How a child process ended.
struct ProcessResult {
    std::string output;   // standard output
    std::string errors;   // standard error
    int exitStatus = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool timedOut = false;
};

// Runs `program` with `args`, the environment changed by `env` ("NAME=value"
// sets, "NAME" alone unsets), and waits at most `timeoutSeconds`. Linux only:
// the Windows tests start their programs with FovixWinTest::runProgram.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args = {},
                         const std::vector<std::string>& env = {}, double timeoutSeconds = 30);

// Expects `action` to throw a Fovix::Exception of exactly this type, title and message.
void expectException(const std::function<void()>& action, const std::type_info& type, const std::string& title,
                     const std::string& message);
// The same, the type given by its name ("Fovix::APICanvasProperties"), for
// classes a test cannot name.
void expectException(const std::function<void()>& action, const std::string& typeName, const std::string& title,
                     const std::string& message);

// The path of a test program built from tests/programs/<name>.cpp.
std::string testProgram(const std::string& name);

// A temporary folder removed with everything in it at destruction.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace FovixTest

#endif

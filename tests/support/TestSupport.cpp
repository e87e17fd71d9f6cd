/*
 * Runs helper programs as child processes on non-Windows systems, checks that actions throw an
 * expected Fovix::Exception, builds test-program paths and makes temporary folders. runProgram
 * copies and edits the environment, spawns the child with standard output and error on pipes and
 * standard input from /dev/null, drains both pipes with poll until they close or the deadline
 * passes, then reaps the child. Both expectException overloads share one checker and differ only
 * in how the type is compared.
 */
#include "TestSupport.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace FovixTest {

#ifndef _WIN32
namespace {

// Each change first removes every entry with the same name (the text before '=') and then appends
// itself only if it has '='. Example: "LANG=C" replaces LANG, while "LANG" just removes it.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (auto it = env.begin(); it != env.end();) {
            if (it->compare(0, name.size() + 1, name + "=") == 0)
                it = env.erase(it);
            else
                ++it;
        }
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// The pointers point into the strings' own buffers, so `strings` must outlive the result and stay
// unresized. The trailing nullptr ends the list as posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, double timeoutSeconds) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the child except as descriptors 1 and 2, because dup2
    // clears close-on-exec on its target.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = changedEnvironment(env);
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed, or read would never see end of file and every run
    // would wait for the deadline.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }

    ProcessResult result;
    // The deadline is fixed once, and each poll waits only for the milliseconds still left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now())
                              .count();
        // The output read so far is kept, and the waitpid below reaps the killed child, so its
        // result reports SIGKILL with exitStatus -1.
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A poll interrupted by a signal just goes round the loop again; any other poll error ends
        // reading early.
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is included so that a hung-up pipe is still read, returns 0 and gets closed.
            // A closed stream has fd -1, which poll skips.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // Both end of file and a read error close the stream.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);

    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
#endif

namespace {

// Runs `action` and checks the Exception it throws: its type with `typeMatches`.
void expectThrown(const std::function<void()>& action, const std::string& title, const std::string& message,
                  const std::function<void(const Fovix::Exception&)>& typeMatches) {
    // Exceptions of other types pass through uncaught, and the failure added inside the try is not
    // caught either.
    try {
        action();
        ADD_FAILURE() << "no exception; expected [" << title << "] " << message;
    } catch (const Fovix::Exception& e) {
        typeMatches(e);
        EXPECT_EQ(e.title, title) << e.to_s();
        EXPECT_EQ(e.message, message) << e.to_s();
    }
}

}  // namespace

void expectException(const std::function<void()>& action, const std::type_info& type, const std::string& title,
                     const std::string& message) {
    expectThrown(action, title, message, [&](const Fovix::Exception& e) { EXPECT_EQ(e.type, type) << e.to_s(); });
}

void expectException(const std::function<void()>& action, const std::string& typeName, const std::string& title,
                     const std::string& message) {
    expectThrown(action, title, message,
                 [&](const Fovix::Exception& e) { EXPECT_EQ(Fovix::typeName(e.type), typeName) << e.to_s(); });
}

std::string testProgram(const std::string& name) { return std::string(FOVIX_TEST_PROGRAM_DIR) + "/" + name; }

TemporaryFolder::TemporaryFolder() {
    std::random_device seed;
    // Mixing in the clock makes names differ even where random_device is deterministic.
    // create_directory returns false for an existing folder, so up to 100 names are tried.
    std::mt19937_64 random(
        seed() ^ static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / ("fovix-test." + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(folder)) {
            path_ = folder.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, so a failed removal goes
    // unreported.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace FovixTest

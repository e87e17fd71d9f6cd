// The files the framework writes never destroy or replace another: the frame
// log and the timing report when saved, the data file and the streamed frame
// log when created. A failure (a full disk, a file-size limit, a read-only
// mount) leaves every file as it was and says which step failed and why.
// Linux only: file-size limits and mounts of a small tmpfs in a mount
// namespace of the test's own.
#include "Canvas.h"
#include "DataFile.h"
#include "DataTable.h"
#include "Exception.h"
#include "Image.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using Fovix::Canvas;
using Fovix::DataFile;
using FovixTest::expectException;

namespace fs = std::filesystem;

namespace {

using FovixTest::contents;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// A tmpfs mounted at `path` for the lifetime of the object, in a mount
// namespace of this process's own (its mounts reach no other process). Where
// the system refuses (a container without the privilege), mounted() is false
// and why() says why.
class Tmpfs {
public:
    Tmpfs(const std::string& path, unsigned long flags, const std::string& options) : path_(path) {
        fs::create_directories(path);
        if (!ownNamespace())
            return;
        if (mount("tmpfs", path.c_str(), "tmpfs", flags, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("mount: ") + std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_)
            umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    bool ownNamespace() {
        static bool own = false;
        if (own)
            return true;
        if (unshare(CLONE_NEWNS) != 0) {
            // Without the privilege: a user namespace where this user is root.
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny") ||
                !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                why_ = std::string("unshare: ") + std::strerror(errno);
                return false;
            }
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("private mounts: ") + std::strerror(errno);
            return false;
        }
        own = true;
        return true;
    }

    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// The two saves of a frame log, each with the words of its messages.
struct Save {
    const char* what;  // as messages name it
    const char* extension;
    void (Canvas::*save)(const std::string&) const;
};
const Save saves[] = {{"frame log", ".tsv", &Canvas::saveFrameLog},
                      {"timing report", ".png", &Canvas::saveTimingReport}};

class SavedFiles : public ::testing::Test {
protected:
    SavedFiles() { canvas.startFrameLog(10); }
    std::string in(const std::string& name) const { return folder.path() + "/" + name; }

    FovixTest::TemporaryFolder folder;
    Canvas canvas;  // no display: its log is empty, but saved as any other
};

}  // namespace

TEST_F(SavedFiles, ATakenNameGetsTheNextFreeNumberAndTheFileThereStays) {
    for (const Save& s : saves) {
        const std::string name = in(std::string("frames") + s.extension);
        ASSERT_TRUE(writeText(name, "last run's file"));
        (canvas.*s.save)(name);
        EXPECT_EQ(canvas.savedFile(), in(std::string("frames_2") + s.extension)) << s.what;
        (canvas.*s.save)(name);
        EXPECT_EQ(canvas.savedFile(), in(std::string("frames_3") + s.extension)) << s.what;
        EXPECT_EQ(contents(name), "last run's file") << s.what;
    }
    Fovix::Image report;
    report.load(in("frames_3.png"));
    EXPECT_EQ(report.getWidth(), 1000);
    EXPECT_NE(contents(in("frames_2.tsv")).find("# Fovix frame log\n"), std::string::npos);
    // Missing folders are made, as for a data file.
    canvas.saveFrameLog(in("new/folder/frames.tsv"));
    EXPECT_TRUE(fs::exists(in("new/folder/frames.tsv")));
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"frames.tsv", "frames_2.tsv", "frames_3.tsv", "frames.png", "frames_2.png",
                                     "frames_3.png", "new"}));
}

// Last run's log (2,146 bytes) on a full 64 KiB tmpfs, and a results file
// under a file-size limit of 0: each save fails, names the reason, and leaves
// the file there and nothing else.
TEST_F(SavedFiles, AFailedSaveLeavesTheFileThereIntactAndNothingBehind) {
    const std::string lastRun(2146, 'x');
    {
        Tmpfs small(in("small"), 0, "size=64k");
        if (!small.mounted())
            GTEST_SKIP() << "no tmpfs of our own: " << small.why();
        ASSERT_TRUE(writeText(in("small/frames.tsv"), lastRun));
        ASSERT_TRUE(writeText(in("small/frames.png"), lastRun));
        std::ofstream filler(in("small/filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        filler.close();
        for (const Save& s : saves) {
            const std::string name = in(std::string("small/frames") + s.extension);
            expectException([&] { (canvas.*s.save)(name); }, typeid(Canvas), "FILE ACCESS ERROR",
                            std::string("cannot save the ") + s.what + " \"" + name +
                                "\": No space left on device.");
            EXPECT_EQ(contents(name), lastRun) << s.what;
        }
        EXPECT_EQ(namesIn(in("small")), (std::set<std::string>{"frames.tsv", "frames.png", "filler"}));
    }

    ASSERT_TRUE(writeText(in("results.tsv"), "trial\trt\n1\t412\n"));
    ASSERT_TRUE(writeText(in("results.png"), "trial\trt\n1\t412\n"));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit none = saved;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    for (const Save& s : saves) {
        const std::string name = in(std::string("results") + s.extension);
        expectException([&] { (canvas.*s.save)(name); }, typeid(Canvas), "FILE ACCESS ERROR",
                        std::string("cannot save the ") + s.what + " \"" + name + "\": File too large.");
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(contents(in("results.tsv")), "trial\trt\n1\t412\n");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"results.tsv", "results.png", "small"}));
}

// A folder that cannot be made names itself and the system's reason, not the
// "No such file or directory" of the file that could then not be created.
TEST_F(SavedFiles, AFolderOnAReadOnlyMountIsReportedWithItsReason) {
    Tmpfs readOnly(in("ro"), MS_RDONLY, "size=64k");
    if (!readOnly.mounted())
        GTEST_SKIP() << "no tmpfs of our own: " << readOnly.why();
    const std::string folder = in("ro/run"), file = folder + "/p1";
    auto reason = [&](const std::string& what, const std::string& path) {
        return "cannot create the folder \"" + folder + "\" for the " + what + " \"" + path +
               "\": Read-only file system.";
    };
    expectException([&] { DataFile data(file + ".tsv"); }, typeid(DataFile), "FILE ACCESS ERROR",
                    reason("data file", file + ".tsv"));
    expectException([&] { canvas.startFrameLog(file + ".tsv"); }, typeid(Canvas), "FILE ACCESS ERROR",
                    reason("frame log", file + ".tsv"));
    expectException([&] { canvas.saveFrameLog(file + ".tsv"); }, typeid(Canvas), "FILE ACCESS ERROR",
                    reason("frame log", file + ".tsv"));
    expectException([&] { canvas.saveTimingReport(file + ".png"); }, typeid(Canvas), "FILE ACCESS ERROR",
                    reason("timing report", file + ".png"));
    // The folder itself read-only: the file is what cannot be made.
    expectException([&] { DataFile data(in("ro/p1.tsv")); }, typeid(DataFile), "FILE ACCESS ERROR",
                    "cannot create the data file \"" + in("ro/p1.tsv") + "\": Read-only file system.");
}

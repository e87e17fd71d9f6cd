/*
 * Streams the frame log to a file from a background thread. The constructor writes the header,
 * marks the records kept so far as written, and starts run(). run() wakes every batch_period, or
 * as soon as finish() sets stopping, and appends the records kept since the last batch. finish()
 * waits for one last batch and joins the thread; the destructor calls it.
 */
#include "Internal/FrameLogStream.h"

#include "Exception.h"
#include "Internal/FrameTiming.h"
#include "SyncedFile.h"

namespace Fovix {

FrameLogStream::FrameLogStream(const FrameTiming& timing, std::unique_ptr<SyncedFile> file,
                               const std::string& path, const std::string& header)
    : timing(timing), storage(timing.logStorage()), file(std::move(file)), path(path) {
    if (!this->file->append(header))
        throw Exception(typeid(Canvas), "FILE ACCESS ERROR",
                        "cannot write to the frame log \"" + path + "\": " + this->file->error() + ".");
    // Records kept before the stream started are not written to the file.
    written = timing.keptRecords();
    thread = std::thread([this] { run(); });
}

FrameLogStream::~FrameLogStream() { finish(); }

void FrameLogStream::finish() {
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void FrameLogStream::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // `last` becomes true once stopping is set, so one more batch is written after the stop
        // request before run() returns.
        const bool last = wake.wait_for(lock, batch_period, [this] { return stopping; });
        lock.unlock();
        writeBatch();
        lock.lock();
        if (last)
            return;
    }
}

void FrameLogStream::writeBatch() {
    const std::size_t kept = timing.keptRecords();
    if (kept <= written)
        return;
    // On failure `written` stays put, so the next batch tries the same records again together with
    // any new ones.
    if (file->append(frameLogLines(storage, written, kept))) {
        written = kept;
        return;
    }
    if (!failureReported) {
        failureReported = true;
        timingNotice(("cannot write to the frame log \"" + path + "\": " + file->error() +
                      "; trying again with each batch (the log is kept in memory too).")
                         .c_str());
    }
}

}  // namespace Fovix

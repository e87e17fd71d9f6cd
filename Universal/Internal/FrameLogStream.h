#ifndef FOVIX_FRAME_LOG_STREAM_H
#define FOVIX_FRAME_LOG_STREAM_H

// The frame log streamed to its file while the program runs (internal to the
// framework; see Canvas::startFrameLog). A thread of its own wakes every
// batch_period, appends the lines of the records the frame timing has kept
// since its last batch, and syncs them (SyncedFile), so that a killed program
// loses at most the last batch. The flip path is not touched: it only
// publishes each record it keeps (FrameTiming::keptRecords).

#include "Canvas.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Fovix {

class FrameTiming;
class SyncedFile;

class FrameLogStream {
public:
    static constexpr std::chrono::milliseconds batch_period{250};

    // Writes `header` to `file` (the file's first lines, synced at once) and
    // starts the thread that appends what `timing` keeps in its log from now
    // on. "FILE ACCESS ERROR" on behalf of Canvas when the header cannot be written.
    FrameLogStream(const FrameTiming& timing, std::unique_ptr<SyncedFile> file, const std::string& path,
                   const std::string& header);
    ~FrameLogStream();  // finish()
    FrameLogStream(const FrameLogStream&) = delete;
    FrameLogStream& operator=(const FrameLogStream&) = delete;

    // Appends the records not written yet and ends the thread; the file is
    // closed with the object. Harmless twice.
    void finish();

private:
    void run();
    void writeBatch();

    const FrameTiming& timing;
    const Canvas::FrameRecord* const storage;  // the log's records, in place until the next startLog
    std::unique_ptr<SyncedFile> file;
    std::string path;
    std::size_t written = 0;  // records on the disk
    bool failureReported = false;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

}  // namespace Fovix

#endif

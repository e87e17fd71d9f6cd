#ifndef FOVIX_FRAME_TIMING_H
#define FOVIX_FRAME_TIMING_H

// Frame timing inside the framework: the rules by which a flip waits, which
// vblank a frame is due at, how the refreshes a late frame cost are counted,
// and the record of every flip. Canvas drives it; the platform layers supply
// the time and each swap's stamps through FrameDisplay, so the rules are
// tested with synthetic stamps. Programs see the results through Canvas
// (lastFrame, the frame log, FPSStatus, lastFailedFrames).

#include "Canvas.h"
#include "Clock.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Fovix {

class Image;

// What a display reports about one swap.
struct SwapStamp {
    // true: `vblank` is a count of the display's own counter (the X server's
    // Present MSC) or of a pacer's grid of refreshes; false: the display counts
    // nothing and the frame timing counts by time.
    bool counted = false;
    std::uint64_t vblank = 0;  // the vblank at which the frame appeared
    // true: `onset` is the display's own time stamp of that vblank; false: an
    // estimate (the grid's time of the vblank, or when the swap returned).
    bool stamped = false;
    Clock onset{0ULL};
};

// What frame timing needs of a display.
class FrameDisplay {
public:
    virtual Clock now() = 0;
    // Whether swaps report vblank counts; fixed from take-over on.
    virtual bool countsVblanks() = 0;
    // Shows what was drawn. A counting display shows it at vblank `target`, or
    // at the first later vblank it can still make, never earlier (target 0: at
    // the first it can make), and returns when it is on screen. A display that
    // counts nothing swaps as its driver does.
    virtual SwapStamp swap(std::uint64_t target) = 0;

protected:
    ~FrameDisplay() = default;
};

// The rules, per flip(n):
//
// - The frame on screen appeared at vblank A and has p refreshes pending (the
//   count of its flip, plus what holdLonger added). The new frame is due at
//   vblank A + p: its target. The first flip after construction has no frame
//   to replace: it targets the first vblank the display can make.
// - On a display that counts vblanks the display does the waiting (it never
//   shows a frame before its target) and reports the vblank V at which the
//   frame appeared: the refreshes missed are V - target, the number of vblanks
//   the replaced frame stayed beyond its count. A counter that jumps (a window
//   moved to another display's counter) is recognised against the time between
//   the two onsets and counted by that time instead.
// - On a display that counts nothing, the time rule: before swapping, wait
//   until p refresh periods after the last swap started (0.1 period when p is
//   1), and until p - 0.9 periods after the last swap returned; the refreshes
//   missed are floor((interval - 1 ms - (p - 1) x period) / period), where
//   interval is the time between the returns of the last two swaps (from
//   watch(), when that came later), never less than 0. The vblank is then the
//   target plus the missed refreshes, and the onset is when the swap returned
//   unless the display stamped it.
// - Checking (watch, ignore): while checking, each flip adds n to requested();
//   the first flip after watch() only starts the count; every later one adds
//   its missed refreshes to failed() and is "judged". watch() while counting
//   forgives the time before the call: the next flip is due no earlier than
//   the first vblank after it.
// - Every flip produces a FrameRecord, whatever the checker's state; while the
//   log is on, the records are kept in storage reserved by startLog, so that a
//   flip never allocates. A flip annotated as ending a hold records its
//   missed refreshes as held too; a label is copied into the record.
class FrameTiming {
public:
    explicit FrameTiming(double refreshRate = 60, Clock now = Clock());  // Hz

    // Starts over on a display of this rate: nothing on screen, the checker off
    // and its totals 0, the last swap at `now`. The log and its state stay.
    void restart(double refreshRate, Clock now);

    void flip(FrameDisplay& display, int n);
    // The frame on screen stays `extra` refreshes longer.
    void holdLonger(int extra) { pending += extra; }
    // What the next flip's record carries besides its timing: a label (of
    // fewer than FrameRecord::label_size bytes, checked by the caller) and
    // whether the flip ends a frame held on purpose.
    void annotateNext(std::string_view label, bool endsHold);

    void watch(Clock now);
    void ignore();
    void resetTotals();  // requested and failed to 0

    bool judgedLastFlip() const { return judged; }
    int lastFailed() const { return lastFailedCount; }
    int requested() const { return requestedTotal; }
    int failed() const { return failedTotal; }
    // Milliseconds between the returns of the last two swaps (from watch(), when later).
    double lastFrameInterval() const { return frameInterval; }
    double refreshPeriod() const { return period; }
    // The display's vblank period in ms as measured from stamped onsets (0
    // until 30 vblanks have passed).
    double measuredRefreshPeriod() const { return measuredPeriod; }
    // Flips since the last restart whose onset the display stamped.
    std::int64_t stampedFlips() const { return stamped; }
    const Canvas::FrameRecord& last() const { return record; }

    // Keeps the records of up to `capacity` flips from now on (a new log).
    void startLog(std::size_t capacity);
    void stopLog() { logging = false; }
    const std::vector<Canvas::FrameRecord>& log() const { return records; }
    // For a reader on another thread (the streamed log): the records kept so
    // far, published in release order after each is complete, and where they
    // lie (storage that stays put until the next startLog).
    std::size_t keptRecords() const { return kept.load(std::memory_order_acquire); }
    const Canvas::FrameRecord* logStorage() const { return records.data(); }

private:
    void waitByTime(FrameDisplay& display, int p);
    int missedByTime(int p) const;
    std::int64_t stepAcrossJump(std::int64_t step, Clock onset);
    void count(int n, int missed);
    void keep(const Canvas::FrameRecord& r);

    double period;  // ms per refresh
    int pending = 0;
    bool onScreen = false;  // a frame has been shown
    std::uint64_t lastVblank = 0;
    Clock lastOnset{0ULL};
    Clock lastStart{0ULL};
    Clock lastEnd{0ULL};     // the last swap's return, or the watch() after it
    Clock lastReturn{0ULL};  // the last swap's return
    double frameInterval = 0;
    std::int64_t flips = 0;
    std::int64_t stamped = 0;

    // The display's own vblank period, measured from stamped onsets over a
    // baseline of at least 30 vblanks (0 until then).
    std::uint64_t baseVblank = 0;
    Clock baseOnset{0ULL};
    bool baseSet = false;
    double measuredPeriod = 0;

    bool checking = false;
    bool started = false;
    bool judged = false;
    bool forgiving = false;  // watch() while counting
    Clock forgivenUntil{0ULL};
    int requestedTotal = 0;
    int failedTotal = 0;
    int lastFailedCount = 0;

    Canvas::FrameRecord record;
    char nextLabel[Canvas::FrameRecord::label_size] = {};
    bool nextEndsHold = false;
    std::vector<Canvas::FrameRecord> records;
    std::atomic<std::size_t> kept{0};
    std::size_t logCapacity = 0;
    bool logging = false;
    bool logFullReported = false;
};

// The vertical blanks of a display as a grid in time: vblank m at
// anchorTime + (m - anchorVblank) x period + phase. Stamps (a vblank count and
// its time, in any one unit) anchor it; without stamps it starts where start()
// puts vblank 0. Stamps of a fake vblank come up to a millisecond early (it
// fires on a millisecond timer), so the phase is the median offset of the last
// 32 stamps from the grid.
//
// The grid starts afresh (anchor and offsets) at a stamp that follows a gap of
// more than 32 vblanks without stamps, so that one stamp after a long pause
// cannot stay an outlier among old offsets while the grid has drifted; and at
// a counter that does not fit the time since the last stamp (the counter of
// another display), whose rate is then measured anew. A counter that runs at
// another rate than the nominal one, by more than 10 % over at least 30
// vblanks, is followed (a Present clock of 60 Hz under a 75 Hz mode), but only
// at a rate within a factor of 4 of the nominal one.
class VblankGrid {
public:
    explicit VblankGrid(double nominalPeriod);

    void start(double time);
    void addStamp(std::uint64_t vblank, double time);

    bool anchored() const { return hasStamp; }
    double period() const { return currentPeriod; }
    double timeOf(std::uint64_t vblank) const;
    // The first vblank whose time is after `time` (at least the anchor's).
    std::uint64_t firstAfter(double time) const;
    std::uint64_t lastStampVblank() const { return lastVblank; }
    double lastStampTime() const { return lastTime; }
    // How many times the counter jumped (stamps that did not fit the time).
    int jumps() const { return jumpCount; }

private:
    void anchor(std::uint64_t vblank, double time);
    void restartRate(std::uint64_t vblank, double time);

    static constexpr int window = 32;

    double nominal;
    double currentPeriod;
    bool hasStamp = false;
    std::uint64_t anchorVblank = 0;
    double anchorTime = 0;
    std::uint64_t rateVblank = 0;  // the start of the rate's baseline
    double rateTime = 0;
    bool followsRate = false;
    int jumpCount = 0;
    std::uint64_t lastVblank = 0;
    double lastTime = 0;
    std::array<double, window> offsets{};
    int offsetCount = 0;
    int nextOffset = 0;
    double phase = 0;
};

// Whether swaps wait for the vertical retrace, judged from a few swaps made
// back to back: `intervals` are the milliseconds between their returns and
// `steps` (null where the display reports none) the vblanks each advanced.
// With steps: every swap must advance at least one vblank. Without: the median
// interval must be at least half the refresh period.
bool swapsWaitForRetrace(const double* intervals, const std::int64_t* steps, int count, double periodMs);

// The frame log as text: the line of column names, then one tab-separated
// line per record. Every column of the log is listed once, in FrameTiming.cpp.
std::string frameLogText(const std::vector<Canvas::FrameRecord>& records);
std::string frameLogColumnLine();
// The lines of records [from, to); the interval of `from` needs the record
// before it, when from > 0.
std::string frameLogLines(const Canvas::FrameRecord* records, std::size_t from, std::size_t to);

// The timing report of a frame log (see Canvas::saveTimingReport), and the
// lines of text at its top.
Image timingReport(const std::vector<Canvas::FrameRecord>& records, double refreshRate);
std::vector<std::string> timingReportLines(const std::vector<Canvas::FrameRecord>& records, double refreshRate);

// One line on standard error about how frames are timed on this display.
void timingNotice(const char* line);

}  // namespace Fovix

#endif

/*
 * Times each buffer swap and records it. flip() waits by clock when the display cannot count
 * vblanks, swaps, then builds a FrameRecord of onset, vblank, target and missed refreshes, passes
 * the misses to count() for the deadline totals and to keep() for the log. Between flips it
 * carries the refreshes the shown frame asked for, the last vblank and onset, and a vblank period
 * measured from server stamps. watch() and ignore() switch the failure totals on and off, and
 * annotateNext() labels only the next flip. VblankGrid separately fits a time grid to stamped
 * vblanks, with the median offset of recent stamps as its phase.
 */
#include "Internal/FrameTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

namespace Fovix {

namespace {

// The time rule: a swap that returns this many milliseconds late has not
// missed a refresh; a frame held for one refresh is swapped no sooner than
// 0.1 period after the last swap started; and a frame held for p refreshes no
// sooner than p - 0.9 periods after the last swap returned (when it took effect).
constexpr double late_allowance = 1.0;
constexpr double single_frame_wait = 0.1;
constexpr double return_wait = 0.9;

// The display's vblank period is measured over at least this many vblanks.
constexpr std::uint64_t period_baseline = 30;

// A step of the vblank counter fits the time between two onsets when it is
// within this many vblanks (plus a quarter of the expected count) of it.
constexpr double jump_slack = 2;
constexpr double jump_share = 0.25;

}  // namespace

// ---- FrameTiming ---------------------------------------------------------------------

FrameTiming::FrameTiming(double refreshRate, Clock now) { restart(refreshRate, now); }

// Resets the timing so the next flip counts as the first: onScreen false means it is judged as
// missing nothing. The log and the label for the next flip are left untouched.
void FrameTiming::restart(double refreshRate, Clock now) {
    period = 1000.0 / refreshRate;
    pending = 0;
    onScreen = false;
    lastVblank = 0;
    lastOnset = lastStart = lastEnd = lastReturn = now;
    frameInterval = 0;
    flips = 0;
    stamped = 0;
    baseSet = false;
    measuredPeriod = 0;
    checking = started = judged = forgiving = false;
    requestedTotal = failedTotal = lastFailedCount = 0;
    record = Canvas::FrameRecord();
}

void FrameTiming::flip(FrameDisplay& display, int n) {
    const bool counts = display.countsVblanks();
    // `p` is what the frame now on screen asked for; `due` is the vblank its replacement should
    // land on, e.g. last vblank 1000 and p 2 give 1002, and 0 (no target) before the first frame.
    const int p = pending;
    const std::uint64_t due = onScreen ? lastVblank + static_cast<std::uint64_t>(p) : 0;
    if (!counts)
        waitByTime(display, p);
    lastStart = display.now();
    const SwapStamp stamp = display.swap(counts ? due : 0);
    const Clock returned = display.now();
    // Measured from lastEnd, which watch() also sets, so the first interval after watch() starts
    // there.
    frameInterval = (returned - lastEnd).at_msec();
    lastEnd = lastReturn = returned;

    Canvas::FrameRecord r;
    r.flip = ++flips;
    r.requested = n;
    r.returned = returned;
    // With neither a stamp nor a counted vblank, the return time stands in for the onset.
    r.onset = stamp.stamped || stamp.counted ? stamp.onset : returned;
    r.source = stamp.stamped ? Canvas::FrameRecord::SERVER_STAMP : Canvas::FrameRecord::ESTIMATE;
    stamped += stamp.stamped;

    int judgedMissed = 0;
    if (stamp.counted) {
        r.vblank = stamp.vblank;
        // The first frame after a restart is taken as on time: its step is p.
        std::int64_t step = p;
        if (onScreen)
            step = stepAcrossJump(static_cast<std::int64_t>(stamp.vblank - lastVblank), r.onset);
        // Example: p 2, last vblank 1000, new vblank 1003 give step 3, missed 1 and target 1002; a
        // step of 1 gives missed -1 and target 1002.
        r.missed = static_cast<int>(step - p);
        r.targetVblank = stamp.vblank - static_cast<std::uint64_t>(static_cast<std::int64_t>(r.missed));
        judgedMissed = r.missed;
        // Refreshes that passed before watch() are not judged. Example: p 1, step 5 (missed 4),
        // watch() 2.5 periods after the last onset gives passed 2 and judgedMissed min(4, 5 - 3) =
        // 2, while the record keeps 4.
        if (forgiving) {
            // Due no earlier than the first vblank after watch() was called.
            const double vblankPeriod = measuredPeriod > 0 ? measuredPeriod : period;
            const auto passed = static_cast<std::int64_t>(
                std::floor((forgivenUntil - lastOnset).at_msec() / vblankPeriod));
            judgedMissed = static_cast<int>(
                std::max<std::int64_t>(0, std::min<std::int64_t>(r.missed, step - (passed + 1))));
        }
        // The period is measured once stamps span at least period_baseline vblanks from the base;
        // stepAcrossJump() clears the base when the counter jumps.
        if (stamp.stamped) {
            if (!baseSet) {
                baseSet = true;
                baseVblank = stamp.vblank;
                baseOnset = r.onset;
            } else if (stamp.vblank - baseVblank >= period_baseline) {
                measuredPeriod = (r.onset - baseOnset).at_msec() / static_cast<double>(stamp.vblank - baseVblank);
            }
        }
    } else {
        r.missed = onScreen ? missedByTime(p) : 0;
        // Without a counter vblanks are synthesized: the first frame gets lastVblank + 1, which is
        // 1 after a restart.
        r.targetVblank = onScreen ? due : lastVblank + 1;
        r.vblank = r.targetVblank + static_cast<std::uint64_t>(r.missed);
        judgedMissed = r.missed;
    }
    // Forgiveness covers only the first flip after watch().
    forgiving = false;
    // When annotated as ending a hold, all refreshes beyond the count are taken as deliberate.
    r.held = nextEndsHold ? std::max(0, r.missed) : 0;
    std::memcpy(r.label, nextLabel, sizeof r.label);
    nextEndsHold = false;
    nextLabel[0] = '\0';

    // The state the next flip is judged against.
    pending = n;
    onScreen = true;
    lastVblank = r.vblank;
    lastOnset = r.onset;
    record = r;
    count(n, judgedMissed);
    keep(r);
}

void FrameTiming::annotateNext(std::string_view label, bool endsHold) {
    const std::size_t length = label.copy(nextLabel, sizeof nextLabel - 1);  // not memcpy: data() may be null
    nextLabel[length] = '\0';
    nextEndsHold = endsHold;
}

// Busy-waits on display.now() without sleeping. At 60 Hz, p 1 needs 1.67 ms since the last start
// and 1.67 ms since the last return; p 3 needs 50 ms and 35 ms.
void FrameTiming::waitByTime(FrameDisplay& display, int p) {
    const double sinceStart = p > 1 ? p * period : single_frame_wait * period;
    const double sinceReturn = (p - return_wait) * period;
    for (;;) {
        const Clock now = display.now();
        if ((now - lastStart).at_msec() >= sinceStart && (now - lastReturn).at_msec() >= sinceReturn)
            return;
    }
}

// Jitter of the swap's return can make the interval a little short; a frame
// cannot have been shown for fewer refreshes than nothing.
int FrameTiming::missedByTime(int p) const {
    // Example at 16.667 ms, p 1: an interval of 35 ms gives floor(34 / 16.667) = 2 missed, one of
    // 17 ms gives 0.
    const double missed = std::floor((frameInterval - late_allowance - (p - 1) * period) / period);
    return missed > 0 ? static_cast<int>(missed) : 0;
}

// A step that does not fit the time between the onsets belongs to a counter
// that jumped: the refreshes that passed are then counted by that time.
std::int64_t FrameTiming::stepAcrossJump(std::int64_t step, Clock onset) {
    // With a measured period the step must be within 2 + 0.25 * expected of elapsed / period: 33.4
    // ms at 16.7 ms expects 2, so a step of 2 fits and one of 1000 is replaced by 2. A zero or
    // negative step never fits.
    const double elapsed = (onset - lastOnset).at_msec();
    bool fits;
    if (measuredPeriod > 0) {
        const double expected = elapsed / measuredPeriod;
        fits = step > 0 && std::fabs(static_cast<double>(step) - expected) <= jump_slack + jump_share * expected;
    } else {
        fits = step > 0 &&
               static_cast<double>(step) <= elapsed + jump_slack;  // no display refreshes faster than 1 kHz
    }
    if (fits)
        return step;
    // Clearing the base makes the period be measured again after the jump; the estimate is never
    // below one refresh.
    baseSet = false;
    const double vblankPeriod = measuredPeriod > 0 ? measuredPeriod : period;
    return std::max<std::int64_t>(1, std::llround(elapsed / vblankPeriod));
}

// The first flip after watch() only adds to requestedTotal, since its frame was on screen before
// checking began. `judged` then tells whether the latest flip was judged.
void FrameTiming::count(int n, int missed) {
    judged = false;
    if (!checking)
        return;
    requestedTotal += n;
    if (!started) {
        started = true;
        return;
    }
    judged = true;
    lastFailedCount = missed;
    failedTotal += missed;
}

// Forgiveness applies only when checking was already running and had started. lastEnd moves to now
// so the next interval starts at watch().
void FrameTiming::watch(Clock now) {
    if (checking && started) {
        forgiving = true;
        forgivenUntil = now;
    }
    checking = true;
    lastEnd = now;
}

void FrameTiming::ignore() {
    checking = false;
    started = false;
    forgiving = false;
}

// Leaves checking and forgiveness as they are.
void FrameTiming::resetTotals() {
    requestedTotal = 0;
    failedTotal = 0;
}

// ---- the frame log ---------------------------------------------------------------------

void FrameTiming::startLog(std::size_t capacity) {
    // `kept` drops to 0 before the vector is replaced, so a reader never counts records that are
    // gone. The swap frees the old storage, and keep() never grows past the reserve, so the
    // storage does not move while logging.
    kept.store(0, std::memory_order_release);
    std::vector<Canvas::FrameRecord>().swap(records);
    records.reserve(capacity);
    logCapacity = capacity;
    logging = true;
    logFullReported = false;
}

void FrameTiming::keep(const Canvas::FrameRecord& r) {
    if (!logging)
        return;
    if (records.size() < logCapacity) {
        records.push_back(r);
        // The count is released only after the record is in place, so a reader that acquires it
        // sees whole records.
        kept.store(records.size(), std::memory_order_release);
        return;
    }
    // The notice is printed once per log.
    if (!logFullReported) {
        logFullReported = true;
        timingNotice(
            ("the frame log is full (" + std::to_string(logCapacity) + " flips); later flips are not kept.")
                .c_str());
    }
}

namespace {

using Record = Canvas::FrameRecord;

// The frame log's columns, in order: a name, and how a record shows in it
// (`previous` is the record before, or null).
struct FrameLogColumn {
    const char* name;
    void (*write)(std::ostream& out, const Record& r, const Record* previous);
};

// Order here sets both the header and each line; interval_ms is left empty when there is no
// previous record.
const FrameLogColumn frame_log_columns[] = {
    {"flip", [](std::ostream& out, const Record& r, const Record*) { out << r.flip; }},
    {"requested", [](std::ostream& out, const Record& r, const Record*) { out << r.requested; }},
    {"target_vblank", [](std::ostream& out, const Record& r, const Record*) { out << r.targetVblank; }},
    {"vblank", [](std::ostream& out, const Record& r, const Record*) { out << r.vblank; }},
    {"missed", [](std::ostream& out, const Record& r, const Record*) { out << r.missed; }},
    {"onset_ms", [](std::ostream& out, const Record& r, const Record*) { out << r.onset.at_msec(); }},
    {"returned_ms", [](std::ostream& out, const Record& r, const Record*) { out << r.returned.at_msec(); }},
    {"interval_ms",
     [](std::ostream& out, const Record& r, const Record* previous) {
         if (previous)
             out << (r.onset - previous->onset).at_msec();
     }},
    {"source", [](std::ostream& out, const Record& r,
                  const Record*) { out << (r.source == Record::SERVER_STAMP ? "stamp" : "estimate"); }},
    {"held", [](std::ostream& out, const Record& r, const Record*) { out << r.held; }},
    {"label", [](std::ostream& out, const Record& r, const Record*) { out << r.label; }},
};

}  // namespace

std::string frameLogColumnLine() {
    std::string line;
    for (const FrameLogColumn& column : frame_log_columns)
        line += (line.empty() ? "" : "\t") + std::string(column.name);
    return line + "\n";
}

// The classic locale keeps '.' as the decimal point, with 3 fixed decimals. `previous` is
// records[i - 1] even when `from` > 0, so a streamed batch's first interval is still filled in.
std::string frameLogLines(const Record* records, std::size_t from, std::size_t to) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(3);
    for (std::size_t i = from; i < to; ++i) {
        const Record* previous = i > 0 ? &records[i - 1] : nullptr;
        for (const FrameLogColumn& column : frame_log_columns) {
            // A tab goes before every column but the first.
            if (&column != frame_log_columns)
                text << '\t';
            column.write(text, records[i], previous);
        }
        text << '\n';
    }
    return text.str();
}

std::string frameLogText(const std::vector<Record>& records) {
    return frameLogColumnLine() + frameLogLines(records.data(), 0, records.size());
}

void timingNotice(const char* line) {
    // Flushed so each notice shows at once.
    std::fprintf(stderr, "Fovix: %s\n", line);
    std::fflush(stderr);
}

// ---- the swap-lock check ---------------------------------------------------------------

bool swapsWaitForRetrace(const double* intervals, const std::int64_t* steps, int count, double periodMs) {
    // With no samples the check passes. With steps, every step must be at least one vblank;
    // otherwise the median interval (the upper one for an even count) must be at least half a
    // period, 8.3 ms at 60 Hz.
    if (count <= 0)
        return true;
    if (steps)
        return std::all_of(steps, steps + count, [](std::int64_t step) { return step >= 1; });
    std::vector<double> sorted(intervals, intervals + count);
    std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.end());
    return sorted[static_cast<std::size_t>(count / 2)] >= 0.5 * periodMs;
}

// ---- VblankGrid ----------------------------------------------------------------------------

namespace {

// Over how many vblanks a rate is measured, how far from the nominal one it
// must be to be followed, and how far it may be at most.
constexpr std::uint64_t rate_baseline = 30;
constexpr double rate_tolerance = 0.1;
constexpr double rate_limit = 4;

}  // namespace

VblankGrid::VblankGrid(double nominalPeriod) : nominal(nominalPeriod), currentPeriod(nominalPeriod) {}

// Anchors vblank 0 at `time` with no phase; stamps seen before are not forgotten.
void VblankGrid::start(double time) {
    anchorVblank = 0;
    anchorTime = time;
    phase = 0;
}

// Anchoring restarts the window of offsets.
void VblankGrid::anchor(std::uint64_t vblank, double time) {
    anchorVblank = vblank;
    anchorTime = time;
    offsetCount = nextOffset = 0;
}

// The rate is measured again from this stamp, with the nominal period in use meanwhile.
void VblankGrid::restartRate(std::uint64_t vblank, double time) {
    rateVblank = vblank;
    rateTime = time;
    followsRate = false;
    currentPeriod = nominal;
}

// The first stamp anchors the grid. A later stamp whose step does not fit the time elapsed counts
// as a jump and restarts both rate and anchor. A gap longer than the window only re-anchors. The
// rate is measured once, after rate_baseline vblanks.
void VblankGrid::addStamp(std::uint64_t vblank, double time) {
    if (!hasStamp) {
        hasStamp = true;
        restartRate(vblank, time);
        anchor(vblank, time);
    } else {
        const auto step = static_cast<std::int64_t>(vblank - lastVblank);
        const double expected = (time - lastTime) / currentPeriod;
        const bool fits = step >= 0 &&
                          std::fabs(static_cast<double>(step) - expected) <= 2 + 0.25 * std::fabs(expected);
        if (!fits) {
            ++jumpCount;
            restartRate(vblank, time);
            anchor(vblank, time);
        } else if (step > window) {
            anchor(vblank, time);
        } else if (!followsRate && vblank - rateVblank >= rate_baseline) {
            const double measured = (time - rateTime) / static_cast<double>(vblank - rateVblank);
            // Followed only if over 10 % off nominal and within a factor of 4: at nominal 16.667
            // ms, 20 ms is followed and 17 ms is not.
            if (std::fabs(measured - nominal) > rate_tolerance * nominal && measured > nominal / rate_limit &&
                measured < nominal * rate_limit) {
                followsRate = true;
                currentPeriod = measured;
                anchor(vblank, time);
            }
        }
    }
    lastVblank = vblank;
    lastTime = time;
    // Records this stamp's offset from the grid in a ring of `window` entries; right after
    // anchoring the anchor stamp's offset is 0.
    offsets[static_cast<std::size_t>(nextOffset)] =
        time -
        (anchorTime + static_cast<double>(static_cast<std::int64_t>(vblank - anchorVblank)) * currentPeriod);
    nextOffset = (nextOffset + 1) % window;
    offsetCount = std::min(offsetCount + 1, window);
    std::array<double, window> sorted = offsets;
    // Only the first offsetCount entries are searched; for an even count the phase is the upper
    // middle offset.
    std::nth_element(sorted.begin(), sorted.begin() + offsetCount / 2, sorted.begin() + offsetCount);
    phase = sorted[static_cast<std::size_t>(offsetCount / 2)];
}

double VblankGrid::timeOf(std::uint64_t vblank) const {
    // Vblanks before the anchor get a negative difference through the signed cast.
    return anchorTime + static_cast<double>(static_cast<std::int64_t>(vblank - anchorVblank)) * currentPeriod +
           phase;
}

// Returns the first vblank strictly after `time`, with times before the anchor giving the anchor.
// Example: anchor time 100, phase 0.5, period 16.667, time 134 gives passed 2 and the anchor's
// vblank + 3, at 150.5.
std::uint64_t VblankGrid::firstAfter(double time) const {
    const double passed = std::floor((time - anchorTime - phase) / currentPeriod);
    if (passed < 0)
        return anchorVblank;
    return anchorVblank + static_cast<std::uint64_t>(passed) + 1;
}

}  // namespace Fovix

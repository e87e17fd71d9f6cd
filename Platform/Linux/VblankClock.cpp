#include "VblankClock.h"

#include "PresentEvents.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace Fovix {

namespace {

// The last stretch before a vblank is spun on the clock: waking from a sleep is
// late by tens of microseconds, sometimes more.
constexpr double spin_margin = 400e3;          // ns
constexpr double first_stamp_timeout = 250e6;  // ns
// How long a swap needs before its blank: nearly the longest recent swap plus
// a margin, within these bounds (the upper one in periods: the rest is drawing
// time). A frame handed over later than that is shown from the next blank.
constexpr double lead_margin = 500e3;  // ns
constexpr double least_lead = 1e6;     // ns
constexpr double most_lead = 0.25;
// A frame handed over early is swapped this long before its blank (in periods),
// where the lead is shorter: a server or a program held up for some
// milliseconds by the machine then still makes the blank.
constexpr double early_start = 0.5;
// Without Present: a swap that ends this little after its blank has made it
// (the grid lies a little before the blank).
constexpr double miss_grace = 0.5e6;  // ns
// A notification asked for less than this long before its blank (in periods)
// may come at once (a fake vblank counts as current from half a period
// before): it still says that the blank has come, but is no stamp of it.
constexpr double stamp_ahead = 0.6;
// After this many periods without a stamp, the grid is checked against a
// fresh one before a swap.
constexpr double stale_after = 32;
// How long past its time on the grid a notification is waited for.
constexpr double event_slack = 50e6;  // ns
// After each swap, the notifications of the blanks this far ahead are asked
// for (at least two), so that a frame drawn late by up to that much still finds
// its blank asked for in time.
constexpr double ask_span = 64e6;  // ns
// How long past its time the notification of a swap's target is waited for.
constexpr double stall_slack = 500e6;  // ns
// A swap whose copy came more vblanks than this after its target is placed at
// the first vblank the server counts once that is found.
constexpr std::uint64_t most_late = 64;

void sleepUntil(double time) {
    timespec until;
    until.tv_sec = static_cast<time_t>(time / 1e9);
    until.tv_nsec = static_cast<long>(time - static_cast<double>(until.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Sleeps, then spins the last stretch so that it returns just after `time`.
void waitUntil(double time) {
    if (time - monotonicNow() > spin_margin)
        sleepUntil(time - spin_margin);
    while (monotonicNow() < time) {
    }
}

// Whether request or event number `a` came before `b` (they wrap at 32 bits).
bool before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// The k-th smallest of the first `count` values (no allocation).
template <std::size_t N>
double kthOf(const std::array<double, N>& values, int count, int k) {
    std::array<double, N> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.begin() + count);
    return sorted[static_cast<std::size_t>(k)];
}

}  // namespace

VblankClock::VblankClock(PresentEvents& events, double nominalPeriod)
    : events(events), grid(nominalPeriod), period(nominalPeriod), lead(least_lead) {
    grid.start(monotonicNow());
    present = events.active() && freshStamp(first_stamp_timeout);
}

// Asks the server for the next vblank and waits for it; true when it came.
bool VblankClock::freshStamp(double timeout) {
    events.requestNext();
    events.flush();
    const double deadline = monotonicNow() + timeout;
    while (!events.nextVblank().arrived)
        if (!events.wait(deadline))
            return false;
    takeStamps();
    return true;
}

void VblankClock::takeStamps() {
    events.forEachNewStamp([this](std::uint64_t msc, double time) { grid.addStamp(msc, time); });
}

void VblankClock::ask(std::uint64_t msc, double now) {
    events.request(msc, grid.timeOf(msc) - now >= stamp_ahead * period);
}

bool VblankClock::awaitVblank(std::uint64_t msc, double deadline) {
    for (;;) {
        const PresentEvents::Vblank* v = events.find(msc);
        if (!v)
            return false;
        if (v->arrived)
            return true;
        if (!events.wait(deadline))
            return false;
    }
}

void VblankClock::waitToSwap(std::uint64_t target) {
    events.read();
    takeStamps();
    double now = monotonicNow();
    if (present && now - grid.lastStampTime() > stale_after * period) {
        freshStamp(2 * period + event_slack);
        now = monotonicNow();
    }
    if (grid.jumps() != jumpsAtSwap) {
        target = 0;
        hasSwapped = false;
    }
    std::uint64_t msc = std::max(target, grid.firstAfter(now + lead));
    if (hasSwapped && msc <= lastMsc)
        msc = lastMsc + 1;
    if (present) {
        for (const PresentEvents::Vblank* known = events.find(msc); known && known->arrived;
             known = events.find(msc))
            ++msc;  // it has come already
        if (hasSwapped && msc - 1 > lastMsc)
            ask(msc - 1, now);
        // Asked before the copy, so that a swap that takes long still finds
        // its vblank among notifications that come at their vblanks.
        for (std::uint64_t k = 0; k <= askAhead(); ++k)
            ask(msc + k, now);
        events.flush();
        // Never before the blank ahead of the frame's own has passed.
        if (hasSwapped && msc - 1 > lastMsc)
            awaitVblank(msc - 1, grid.timeOf(msc - 1) + stall_slack);  // a busy server sends it late
        now = monotonicNow();
    }
    targetMsc = msc;
    swapStart = std::max(now, grid.timeOf(msc) - std::max(lead, early_start * period));
    sleepUntil(swapStart);
}

SwapStamp VblankClock::swapped(std::uint32_t copyRequest) {
    const double done = monotonicNow();
    swapDurations[nextSwap] = done - swapStart;
    nextSwap = (nextSwap + 1) % window_size;
    swapCount = std::min(swapCount + 1, window_size);
    lead = std::clamp(kthOf(swapDurations, swapCount, std::max(0, swapCount - 2)) + lead_margin, least_lead,
                      most_lead * period);

    if (!present) {
        std::uint64_t msc = targetMsc;
        if (done > grid.timeOf(msc) + miss_grace)
            msc = grid.firstAfter(done - miss_grace);
        waitUntil(grid.timeOf(msc));
        return appeared(msc, grid.timeOf(msc), false);
    }

    // The server numbers each notification by the last of our requests it had
    // carried out: one numbered at least the copy's request came after the
    // copy, and the frame appeared at the first such vblank, however long the
    // swap call took to return. A notification that carries a later count than
    // its own (a fake vblank's timer fired late) is passed over: the first
    // that came at its own count says the vblank and its time.
    events.flush();
    for (std::uint64_t msc = targetMsc; msc <= targetMsc + most_late; ++msc) {
        if (!events.requested(msc)) {
            ask(msc, monotonicNow());
            events.flush();
        }
        // A server held up by a busy machine sends the first one late.
        if (!awaitVblank(msc, grid.timeOf(msc) + (msc == targetMsc ? stall_slack : event_slack)))
            break;
        const PresentEvents::Vblank* v = events.find(msc);
        if (before(v->sequence, copyRequest) || !v->exact)
            continue;
        takeStamps();
        waitUntil(std::min(grid.timeOf(msc), v->time + 1e6));
        return appeared(msc, v->time, true);
    }
    // No notification came: the first vblank the server counts now.
    if (freshStamp(2 * period + event_slack)) {
        const PresentEvents::Vblank& v = events.nextVblank();
        return appeared(v.msc, v.time, true);
    }
    const std::uint64_t msc = grid.firstAfter(monotonicNow());
    waitUntil(grid.timeOf(msc));
    return appeared(msc, grid.timeOf(msc), false);
}

std::uint64_t VblankClock::askAhead() const {
    return std::max<std::uint64_t>(2, static_cast<std::uint64_t>(ask_span / period));
}

SwapStamp VblankClock::appeared(std::uint64_t msc, double time, bool stamped) {
    takeStamps();
    hasSwapped = true;
    lastMsc = msc;
    jumpsAtSwap = grid.jumps();
    if (present) {
        const double now = monotonicNow();
        for (std::uint64_t k = 1; k <= askAhead(); ++k)
            ask(msc + k, now);
        events.flush();
    }
    SwapStamp stamp;
    stamp.counted = true;
    stamp.vblank = msc;
    stamp.stamped = stamped;
    stamp.onset = Clock(static_cast<unsigned long long>(std::llround(time)));
    return stamp;
}

}  // namespace Fovix

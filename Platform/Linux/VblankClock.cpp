#include "VblankClock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <poll.h>
#include <xcb/present.h>

namespace Fovix {

namespace {

// The last stretch before a vblank is spun on the clock: waking from a sleep is
// late by tens of microseconds, sometimes more.
constexpr double spin_margin = 400e3;          // ns
constexpr double first_stamp_timeout = 250e6;  // ns
// A Present clock this far from the display's own rate (as 60 Hz against a
// 75 Hz mode) is followed instead, judged over a baseline long enough that a
// server held up for some milliseconds cannot fake it.
constexpr double rate_tolerance = 0.1;
constexpr std::uint64_t rate_baseline = 30;     // vblanks
// How long a swap needs before its blank: nearly the longest recent swap plus
// a margin, within these bounds (the upper one in periods: the rest is drawing
// time). A frame handed over later than that is shown from the next blank.
constexpr double lead_margin = 500e3;           // ns
constexpr double least_lead = 1e6;              // ns
constexpr double most_lead = 0.25;
// A frame handed over early is swapped this long before its blank (in periods),
// where the lead is shorter: a server or a program held up for some
// milliseconds by the machine then still makes the blank.
constexpr double early_start = 0.5;
// A swap that ends this little after its blank has made it: the grid lies at
// the stamps' median, a little before the server's own vblank, and the frame
// interval then stays within the canvas's 1 ms tolerance for late swaps.
constexpr double miss_grace = 0.5e6;            // ns

double monotonicNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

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

// The k-th smallest of the first `count` values (no allocation).
template <std::size_t N>
double kthOf(const std::array<double, N>& values, int count, int k) {
    std::array<double, N> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.begin() + count);
    return sorted[static_cast<std::size_t>(k)];
}

} // namespace

VblankClock::VblankClock(xcb_connection_t* connection, xcb_window_t window, double nominalPeriod)
    : connection(connection), window(window), period(nominalPeriod), lead(least_lead) {
    anchorTime = monotonicNow();
    if (startPresent() && !awaitFirstStamp())
        stopPresent();
}

VblankClock::~VblankClock() { stopPresent(); }

bool VblankClock::startPresent() {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_present_id);
    if (!extension || !extension->present)
        return false;
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        connection, xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    if (!version)
        return false;
    std::free(version);

    eventId = xcb_generate_id(connection);
    special = xcb_register_for_special_xge(connection, &xcb_present_id, eventId, nullptr);
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_present_select_input_checked(connection, eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
    if (error) {
        std::free(error);
        xcb_unregister_for_special_event(connection, special);
        special = nullptr;
        return false;
    }
    return true;
}

void VblankClock::stopPresent() {
    if (!special)
        return;
    xcb_present_select_input(connection, eventId, window, XCB_PRESENT_EVENT_MASK_NO_EVENT);
    xcb_unregister_for_special_event(connection, special);
    xcb_flush(connection);
    special = nullptr;
}

void VblankClock::requestStamp() {
    // Completes at the next vblank with its counter and time.
    xcb_present_notify_msc(connection, window, ++serial, 0, 1, 0);
    xcb_flush(connection);
}

bool VblankClock::awaitFirstStamp() {
    requestStamp();
    const double deadline = monotonicNow() + first_stamp_timeout;
    pollfd connectionReadable = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        readStamps();
        if (anchored)
            return true;
        if (monotonicNow() >= deadline || xcb_connection_has_error(connection))
            return false;
        poll(&connectionReadable, 1, 2);
    }
}

void VblankClock::readStamps() {
    if (!special)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection, special)) {
        const auto* notify = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        if (notify->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
            notify->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
            const double ust = static_cast<double>(notify->ust) * 1000.0;
            // Servers stamp with CLOCK_MONOTONIC; one that does not is mapped onto it.
            if (!anchored && std::fabs(ust - monotonicNow()) > 1e9)
                ustShift = monotonicNow() - ust;
            addStamp(notify->msc, ust + ustShift);
        }
        std::free(event);
    }
}

void VblankClock::addStamp(std::uint64_t msc, double ust) {
    if (!anchored || msc < anchorMsc) {
        anchored = true;
        anchorMsc = firstMsc = msc;
        anchorTime = firstUst = ust;
        residualCount = nextResidual = 0;
    } else if (!followsPresentRate && msc - firstMsc >= rate_baseline) {
        const double measured = (ust - firstUst) / static_cast<double>(msc - firstMsc);
        if (std::fabs(measured - period) > rate_tolerance * period) {
            followsPresentRate = true;
            period = measured;
            anchorMsc = msc;
            anchorTime = ust;
            residualCount = nextResidual = 0;
        }
    }
    residuals[nextResidual] = ust - (anchorTime + static_cast<double>(msc - anchorMsc) * period);
    nextResidual = (nextResidual + 1) % window_size;
    residualCount = std::min(residualCount + 1, window_size);
    phase = kthOf(residuals, residualCount, residualCount / 2);
}

double VblankClock::vblankTime(std::uint64_t msc) const {
    return anchorTime + static_cast<double>(static_cast<std::int64_t>(msc - anchorMsc)) * period + phase;
}

void VblankClock::waitToSwap() {
    readStamps();
    const double now = monotonicNow();
    const auto passed = static_cast<std::int64_t>(std::floor((now + lead - anchorTime - phase) / period));
    targetMsc = anchorMsc + static_cast<std::uint64_t>(passed + 1);
    if (hasSwapped && targetMsc <= lastMsc)
        targetMsc = lastMsc + 1;
    swapStart = std::max(now, vblankTime(targetMsc) - std::max(lead, early_start * period));
    sleepUntil(swapStart);
}

void VblankClock::swapped() {
    const double done = monotonicNow();
    swapDurations[nextSwap] = done - swapStart;
    nextSwap = (nextSwap + 1) % window_size;
    swapCount = std::min(swapCount + 1, window_size);
    lead = std::clamp(kthOf(swapDurations, swapCount, std::max(0, swapCount - 2)) + lead_margin, least_lead,
                      most_lead * period);

    // A frame not in place by its vblank is shown from the next one, as a
    // retrace-locked swap that missed its blank completes at the next.
    while (vblankTime(targetMsc) + miss_grace < done)
        ++targetMsc;
    waitUntil(vblankTime(targetMsc));
    hasSwapped = true;
    lastMsc = targetMsc;
    if (special)
        requestStamp();
}

} // namespace Fovix

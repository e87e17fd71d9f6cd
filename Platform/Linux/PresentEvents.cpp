/*
 * Receives the Present extension's events for one window on a special event queue and files them
 * in fixed rings: vblank notifications by MSC modulo 32, exact stamped vblanks for a clock, and
 * pixmap completions. request() and requestNext() send NotifyMSC requests whose serials the top
 * bit tells apart; read() or wait() drains the queue and take() files each event. Full rings
 * overwrite their oldest entries and move the taken counters past what was lost.
 */
#include "PresentEvents.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <poll.h>
#include <xcb/present.h>

namespace Fovix {

double monotonicNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One double of nanoseconds; it holds whole nanoseconds exactly up to 2^53 ns, about 104 days
    // of uptime.
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

PresentEvents::PresentEvents(xcb_connection_t* connection, xcb_window_t window)
    : connection(connection), window(window) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_present_id);
    // Without the extension special stays null, and every other method returns early.
    if (!extension || !extension->present)
        return;
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        connection, xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    if (!version)
        return;
    // Only that the server answers matters; the reply is freed unused.
    std::free(version);

    eventId = xcb_generate_id(connection);
    // Events selected with eventId come to this queue instead of the connection's general one.
    special = xcb_register_for_special_xge(connection, &xcb_present_id, eventId, nullptr);
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_present_select_input_checked(connection, eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
    // A refused selection unregisters the queue again, leaving the object inactive.
    if (error) {
        std::free(error);
        xcb_unregister_for_special_event(connection, special);
        special = nullptr;
    }
}

PresentEvents::~PresentEvents() {
    if (!special)
        return;
    // Deselecting first stops the server sending to an id nobody reads; the flush sends both
    // requests now.
    xcb_present_select_input(connection, eventId, window, XCB_PRESENT_EVENT_MASK_NO_EVENT);
    xcb_unregister_for_special_event(connection, special);
    xcb_flush(connection);
}

void PresentEvents::request(std::uint64_t msc, bool stamp) {
    if (!special || requested(msc))
        return;
    // A request for MSC 40 takes slot 8, replacing whatever MSC 8 or 72 left there.
    Vblank& slot = vblanks[msc % vblanks.size()];
    slot = Vblank();
    slot.msc = msc;
    slot.requested = true;
    slot.stamp = stamp;
    // The top bit is cleared so these serials never look like requestNext's; MSC 0x100000005 sends
    // serial 5.
    const auto serial = static_cast<std::uint32_t>(msc) & ~next_serial_bit;
    xcb_present_notify_msc(connection, window, serial, msc, 0, 0);
}

bool PresentEvents::requested(std::uint64_t msc) const {
    const Vblank& slot = vblanks[msc % vblanks.size()];
    return slot.requested && slot.msc == msc;
}

// Divisor 1, remainder 0: the first vblank after the server's current one.
void PresentEvents::requestNext() {
    if (!special)
        return;
    next = Vblank();
    next.requested = true;
    next.stamp = true;
    ++nextCount;
    // The low 31 bits of nextCount under the top bit let take() accept only the notification of
    // the latest requestNext; earlier ones are dropped.
    xcb_present_notify_msc(connection, window, next_serial_bit | (nextCount & ~next_serial_bit), 0, 1, 0);
}

void PresentEvents::flush() { xcb_flush(connection); }

double PresentEvents::timeOf(std::uint64_t ust) {
    // UST microseconds to nanoseconds.
    const double time = static_cast<double>(ust) * 1000.0;
    // Servers stamp with CLOCK_MONOTONIC; one that does not is mapped onto it.
    if (!shiftKnown) {
        shiftKnown = true;
        // Decided once, at the first event: a stamp within a second of now is taken as monotonic
        // already; otherwise the gap to now at that moment is added to every later time.
        if (std::fabs(time - monotonicNow()) > 1e9)
            ustShift = monotonicNow() - time;
    }
    return time + ustShift;
}

void PresentEvents::take(const xcb_generic_event_t* event) {
    const auto* notify = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
    if (notify->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
        return;
    if (notify->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
        Completion& c = completions[completionsAdded % completions.size()];
        c.serial = notify->serial;
        c.msc = notify->msc;
        c.time = timeOf(notify->ust);
        c.mode = notify->mode;
        ++completionsAdded;
        // More than 16 untaken completions: the oldest are dropped by moving completionsTaken up
        // to the oldest still held.
        if (completionsAdded - completionsTaken > completions.size())
            completionsTaken = completionsAdded - completions.size();
        return;
    }
    Vblank* slot = nullptr;
    if (notify->serial & next_serial_bit) {
        if (next.requested && (notify->serial & ~next_serial_bit) == (nextCount & ~next_serial_bit)) {
            slot = &next;
            next.msc = notify->msc;
        }
    } else {
        // The serial is the MSC's low 31 bits, and 32 divides 2^31, so serial modulo 32 finds the
        // same slot as the MSC did.
        Vblank& candidate = vblanks[notify->serial % vblanks.size()];
        if (candidate.requested &&
            (static_cast<std::uint32_t>(candidate.msc) & ~next_serial_bit) == notify->serial)
            slot = &candidate;
    }
    const double time = timeOf(notify->ust);
    if (slot) {
        slot->arrived = true;
        // False when the server answered for a later vblank than the one asked for.
        slot->exact = notify->msc == slot->msc;
        slot->time = time;
        slot->sequence = notify->full_sequence;
    }
    // A notification for a vblank already past when it was asked for comes at
    // once, with the current count and time: no stamp of a vblank. Nor are
    // the notifications other clients asked for on the window.
    if (slot && slot->exact && slot->stamp) {
        Vblank& stamp = stamps[stampsAdded % stamps.size()];
        stamp.msc = notify->msc;
        stamp.time = time;
        ++stampsAdded;
        if (stampsAdded - stampsTaken > stamps.size())
            stampsTaken = stampsAdded - stamps.size();
    }
}

void PresentEvents::read() {
    if (!special)
        return;
    // Counting each event lets wait() see that something arrived, even one take() ignores.
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection, special)) {
        ++eventsTaken;
        take(event);
        std::free(event);
    }
}

bool PresentEvents::wait(double deadline) {
    if (!special)
        return false;
    const std::uint64_t before = eventsTaken;
    pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        read();
        if (eventsTaken != before)
            return true;
        const double left = deadline - monotonicNow();
        if (left <= 0 || xcb_connection_has_error(connection))
            return false;
        timespec timeout;
        // Example: 1.5e9 ns left gives 1 s and 5e8 ns.
        timeout.tv_sec = static_cast<time_t>(left / 1e9);
        timeout.tv_nsec = static_cast<long>(left - static_cast<double>(timeout.tv_sec) * 1e9);
        // Its result is not needed: the loop reads again and checks the deadline and the
        // connection.
        ppoll(&readable, 1, &timeout, nullptr);
    }
}

const PresentEvents::Vblank* PresentEvents::find(std::uint64_t msc) const {
    const Vblank& slot = vblanks[msc % vblanks.size()];
    return slot.requested && slot.msc == msc ? &slot : nullptr;
}

bool PresentEvents::takeCompletion(Completion& completion) {
    // Equal counters mean nothing is waiting.
    if (completionsTaken == completionsAdded)
        return false;
    completion = completions[completionsTaken % completions.size()];
    ++completionsTaken;
    return true;
}

}  // namespace Fovix

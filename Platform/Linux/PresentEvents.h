#ifndef FOVIX_PRESENT_EVENTS_H
#define FOVIX_PRESENT_EVENTS_H

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

namespace Fovix {

// The X server's Present events for one window, through a selection with an
// event id of our own: the server sends each event to every selection on the
// window, so a driver's own selection (Mesa's, for its swaps) is not disturbed.
//
// Two kinds are kept: notifications of vblanks asked for with request() or
// requestNext(), by vblank count (MSC) with the server's time (UST, mapped onto
// CLOCK_MONOTONIC nanoseconds) and the sequence number of the last request of
// this connection the server had processed when it sent the event (so a
// notification numbered at least a request's number was sent after that
// request was carried out); and the completions of pixmaps presented to the
// window (a DRI3 driver's swaps), in order.
//
// Without the Present extension (or when the selection is refused) it is
// inactive: nothing is asked and nothing arrives.
class PresentEvents {
public:
    struct Vblank {
        std::uint64_t msc = 0;  // the vblank asked for
        bool requested = false;
        bool stamp = false;  // counts as a stamp of its vblank when exact
        bool arrived = false;
        bool exact = false;          // the event is for that very vblank (not one after it, asked for late)
        double time = 0;             // ns, CLOCK_MONOTONIC
        std::uint32_t sequence = 0;  // the event's: the last of our requests carried out before it
    };
    // A pixmap presented to the window went on screen (a DRI3 driver's swap).
    struct Completion {
        std::uint32_t serial = 0;  // the presenting client's (Mesa: its swap count)
        std::uint64_t msc = 0;
        double time = 0;        // ns, CLOCK_MONOTONIC
        std::uint8_t mode = 0;  // XCB_PRESENT_COMPLETE_MODE_COPY, _FLIP, _SKIP or _SUBOPTIMAL_COPY
    };

    PresentEvents(xcb_connection_t* connection, xcb_window_t window);
    ~PresentEvents();
    PresentEvents(const PresentEvents&) = delete;
    PresentEvents& operator=(const PresentEvents&) = delete;

    bool active() const { return special != nullptr; }

    // Asks for the notification of vblank `msc` (once; not flushed). A
    // notification asked for too close to its vblank may come at once, with
    // the time it was asked at: `stamp` false keeps it out of the stamps.
    void request(std::uint64_t msc, bool stamp);
    bool requested(std::uint64_t msc) const;
    // Asks for the notification of the next vblank, which the server chooses.
    void requestNext();
    void flush();

    // Reads the events that have arrived, without waiting.
    void read();
    // Waits until an event arrives or until `deadline` (ns, CLOCK_MONOTONIC);
    // false at the deadline or when the connection is lost.
    bool wait(double deadline);

    // The notification asked for vblank `msc`, null when it was not asked for
    // (or its place was taken by a later request).
    const Vblank* find(std::uint64_t msc) const;
    // The vblank of the last notification of requestNext(), 0 before any.
    const Vblank& nextVblank() const { return next; }
    // The oldest completion not yet taken.
    bool takeCompletion(Completion& completion);

    // The notifications asked for as stamps that came at their very vblank,
    // each once, for a clock to follow.
    template <typename F>
    void forEachNewStamp(F&& f) {
        while (stampsTaken != stampsAdded) {
            const Vblank& v = stamps[stampsTaken % stamps.size()];
            ++stampsTaken;
            f(v.msc, v.time);
        }
    }

    // From the server's UST (microseconds) to CLOCK_MONOTONIC nanoseconds.
    double timeOf(std::uint64_t ust);

private:
    void take(const xcb_generic_event_t* event);

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_special_event_t* special = nullptr;
    std::uint32_t eventId = 0;
    double ustShift = 0;
    bool shiftKnown = false;

    static constexpr std::uint32_t next_serial_bit = 0x80000000u;
    std::array<Vblank, 32> vblanks{};  // by msc modulo 32
    Vblank next;
    std::uint32_t nextCount = 0;
    std::array<Vblank, 64> stamps{};
    std::uint64_t stampsAdded = 0;
    std::uint64_t stampsTaken = 0;
    std::array<Completion, 16> completions{};
    std::uint64_t completionsAdded = 0;
    std::uint64_t completionsTaken = 0;
    std::uint64_t eventsTaken = 0;
};

// What the X server said about the canvas's last swap, kept in one place for
// whatever needs more than the frame timing's stamp (a trigger at the flip, a
// check of the timing at start-up).
struct SwapCompletion {
    // Modes beside Present's own (XCB_PRESENT_COMPLETE_MODE_COPY, _FLIP, _SKIP,
    // _SUBOPTIMAL_COPY): a software swap paced on vblank notifications
    // (VblankClock), and a locked swap whose completion did not come.
    static constexpr int paced_copy = 16;
    static constexpr int unknown = -1;

    bool counted = false;      // msc counts the server's vblanks (or the pacer's grid)
    std::uint64_t msc = 0;     // the vblank at which the frame appeared
    double time = 0;           // ns, CLOCK_MONOTONIC: that vblank's time
    bool stamped = false;      // time is the server's stamp (UST), not an estimate
    std::uint32_t serial = 0;  // locked: the completion's Present serial (Mesa's swap count);
                               // paced: the number of the request that copied the frame
    int mode = unknown;
};

// CLOCK_MONOTONIC in nanoseconds.
double monotonicNow();

}  // namespace Fovix

#endif

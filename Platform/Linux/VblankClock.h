#ifndef FOVIX_VBLANK_CLOCK_H
#define FOVIX_VBLANK_CLOCK_H

#include "Internal/FrameTiming.h"

#include <array>
#include <cstdint>

namespace Fovix {

class PresentEvents;

// Times buffer swaps on a display whose swaps are not locked to the retrace,
// so that a swap behaves as a retrace-locked one: the new frame is in place at
// a vertical blank, the swap returns at that blank, and the blank's count and
// time come from the X server's Present extension.
//
// The blanks form a grid on CLOCK_MONOTONIC (VblankGrid) anchored to the
// server's notifications of vblanks, which are asked for ahead: those of the
// next 64 ms (at least two) after each swap and from each frame's blank on
// before its swap, and for a frame held longer, the one before its blank. Swaps are timed by the grid, not by the
// arrival of events.
//
// A software swap copies the frame, which takes time: a frame makes a blank
// when it is handed over at least that long before it (the second longest of
// the last 32 swaps, counted from their planned start so that waking late
// counts too, plus a margin), and its copy starts half a period before the
// blank, or at once when handed over later, so that a server or program held
// up by a busy machine still makes it.
//
// Which blank a frame made is the server's to say: it sends each notification
// with the number of the last of our requests it had carried out, so a
// notification numbered at least the request that copied the frame into the
// window (WindowCopies) was sent after the copy, and the frame appeared at the
// first vblank so notified, even when the swap call itself returned after
// that vblank. A notification with a later count than the one asked for (a
// fake vblank's timer that fired late, or one asked for once its vblank had
// passed) is passed over. A notification asked for less than 0.6 period
// before its blank may come at once (a server with a fake vblank counts a
// blank as current from half a period before it): it then says the blank has
// come, but its time is no stamp. Before a frame held for several refreshes
// is swapped, the notification of the blank before its own has arrived,
// however late a busy server sends it, so that it never replaces its
// predecessor early.
//
// A counter that jumps (the window's CRTC changed) makes the targets given in
// its old numbering meaningless: the first frame after the jump is shown at
// the first blank it can make.
//
// Without Present the grid starts at its creation, and a copy that ends after
// its blank (beyond a grace of 0.5 ms) shows the frame from the next one; the
// counts and onsets are then the grid's.
class VblankClock {
public:
    // events: the window's Present events (inactive without Present).
    // nominalPeriod in nanoseconds.
    VblankClock(PresentEvents& events, double nominalPeriod);

    VblankClock(const VblankClock&) = delete;
    VblankClock& operator=(const VblankClock&) = delete;

    // Chooses the blank of the next frame: `target` (0: none in particular), or
    // the first later one that can still be made; sleeps until the swap has to start.
    void waitToSwap(std::uint64_t target);
    // To be called right after the swap, with the number of the request that
    // copied the frame (WindowCopies): finds the blank at which the frame
    // appeared, waits for it and reports it.
    SwapStamp swapped(std::uint32_t copyRequest);

    bool followsPresent() const { return present; }

private:
    bool freshStamp(double timeout);
    void takeStamps();
    void ask(std::uint64_t msc, double now);
    std::uint64_t askAhead() const;
    bool awaitVblank(std::uint64_t msc, double deadline);
    SwapStamp appeared(std::uint64_t msc, double time, bool stamped);

    static constexpr int window_size = 32;

    PresentEvents& events;
    bool present = false;
    VblankGrid grid;
    double period;

    std::uint64_t targetMsc = 0;
    std::uint64_t lastMsc = 0;
    bool hasSwapped = false;
    int jumpsAtSwap = 0;  // the grid's count of counter jumps at the last swap
    double swapStart = 0;
    std::array<double, window_size> swapDurations{};  // from planned start to done
    int swapCount = 0;
    int nextSwap = 0;
    double lead;
};

}  // namespace Fovix

#endif

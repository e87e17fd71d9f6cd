#ifndef FOVIX_VBLANK_CLOCK_H
#define FOVIX_VBLANK_CLOCK_H

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

namespace Fovix {

// Times buffer swaps on a display whose swaps are not locked to the retrace,
// so that a swap behaves as a retrace-locked one: the new frame is in place at
// a vertical blank and the swap returns at that blank.
//
// The blanks form a grid on CLOCK_MONOTONIC, vblank m at
// anchorTime + (m - anchorMsc) x period + phase, anchored to the stamps (MSC,
// UST) of the X server's Present extension: one stamp is asked for after every
// swap and read without blocking before the next. Stamps of a fake vblank come
// up to a millisecond early (it fires on a millisecond timer), so the phase is
// the median offset of the recent stamps, and swaps are timed by the grid, not
// by the arrival of events. Without Present the grid starts at its creation.
//
// A software swap copies the frame, which takes time: a frame makes a blank
// when it is handed over at least that long before it (the second longest of
// the last 32 swaps, counted from their planned start so that waking late
// counts too, plus a margin), and its copy starts half a period before the
// blank, or at once when handed over later, so that a server or program held
// up by a busy machine still makes it. A copy that ends after its blank (beyond
// a grace of 0.5 ms) has missed it: the swap then ends at the next one.
class VblankClock {
public:
    // window: the window whose CRTC paces the swaps. nominalPeriod in nanoseconds.
    VblankClock(xcb_connection_t* connection, xcb_window_t window, double nominalPeriod);
    ~VblankClock();

    VblankClock(const VblankClock&) = delete;
    VblankClock& operator=(const VblankClock&) = delete;

    // Chooses the first vblank whose swap can still start in time (never the
    // one of the last swap) and sleeps until the swap has to start.
    void waitToSwap();
    // To be called right after the swap: waits for the chosen vblank itself.
    void swapped();

    bool followsPresent() const { return special != nullptr; }

private:
    bool startPresent();
    void stopPresent();
    void requestStamp();
    bool awaitFirstStamp();
    void readStamps();
    void addStamp(std::uint64_t msc, double ust);
    double vblankTime(std::uint64_t msc) const;
    double swapLead() const;

    static constexpr int window_size = 32;

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_special_event_t* special = nullptr;
    std::uint32_t eventId = 0;
    std::uint32_t serial = 0;

    // The grid, in nanoseconds.
    double period;
    double ustShift = 0;  // from the server's stamps to CLOCK_MONOTONIC
    std::uint64_t anchorMsc = 0;
    double anchorTime = 0;
    std::uint64_t firstMsc = 0;
    double firstUst = 0;
    bool anchored = false;
    bool followsPresentRate = false;  // Present ticks at another rate than the display reports
    std::array<double, window_size> residuals{};
    int residualCount = 0;
    int nextResidual = 0;
    double phase = 0;

    // The swap in progress and the recent swaps' durations.
    std::uint64_t targetMsc = 0;
    std::uint64_t lastMsc = 0;
    bool hasSwapped = false;
    double swapStart = 0;
    std::array<double, window_size> swapDurations{};  // from planned start to done
    int swapCount = 0;
    int nextSwap = 0;
    double lead;
};

} // namespace Fovix

#endif

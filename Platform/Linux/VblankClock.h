#ifndef FOVIX_VBLANK_CLOCK_H
#define FOVIX_VBLANK_CLOCK_H

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

namespace Fovix {

// The vertical blanks of a display whose buffer swaps are not locked to the
// retrace, as a grid on CLOCK_MONOTONIC: vblank m at anchor + (m - anchorMsc) x period.
//
// The grid is anchored to the stamps (MSC, UST) of the X server's Present
// extension and follows them: one stamp is asked for after every swap and read
// without blocking at the next wait. Stamps arrive up to a millisecond early
// (fake vblanks fire on a millisecond timer), so the grid's phase is the median
// of the recent stamps' offsets, and a swap is timed by the grid, not by the
// arrival of an event. Without Present the grid is anchored to its creation.
class VblankClock {
public:
    // window: the window whose CRTC paces the swaps. nominalPeriod in nanoseconds.
    VblankClock(xcb_connection_t* connection, xcb_window_t window, double nominalPeriod);
    ~VblankClock();

    VblankClock(const VblankClock&) = delete;
    VblankClock& operator=(const VblankClock&) = delete;

    // Sleeps until the first vblank after now, never the one of the last swap.
    void waitForNextVblank();
    // To be called right after the swap.
    void swapped();

    bool followsPresent() const { return special != nullptr; }
    // The Present counter of the vblank that the last wait ended on.
    std::uint64_t lastVblank() const { return lastMsc; }
    double period() const { return period_; }

private:
    bool startPresent();
    void stopPresent();
    void requestStamp();
    bool awaitFirstStamp();
    void readStamps();
    void addStamp(std::uint64_t msc, double ust);
    double vblankTime(std::uint64_t msc) const;

    static constexpr int window_size = 32;

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_special_event_t* special = nullptr;
    std::uint32_t eventId = 0;
    std::uint32_t serial = 0;

    double period_;
    double ustShift = 0;      // ns from the server's time stamps to CLOCK_MONOTONIC
    std::uint64_t anchorMsc = 0;
    double anchorTime = 0;    // ns
    std::uint64_t firstMsc = 0;
    double firstUst = 0;
    bool anchored = false;
    std::array<double, window_size> residuals{};
    int residualCount = 0;
    int nextResidual = 0;
    double phase = 0;         // median residual, ns
    std::uint64_t lastMsc = 0;
    bool hasSwapped = false;
};

} // namespace Fovix

#endif

#ifndef FOVIX_RETRACE_PACER_H
#define FOVIX_RETRACE_PACER_H

#include "Internal/FrameTiming.h"
#include "Win32.h"

#include <cstdint>

namespace Fovix {

// Paces buffer swaps to the refresh where SwapBuffers does not wait for the
// vertical retrace (the driver ignores the swap interval, or there is none, as
// under wine): each swap is made at a vertical blank of a grid of the refresh
// period on the performance counter, which starts at the pacer's creation.
// Where the system offers a wait for the display's vertical blank
// (D3DKMTWaitForVerticalBlankEvent), the swap waits for the real blank at the
// end and the grid follows those blanks.
//
// Frames are counted by that grid: a frame handed over too late for its blank
// (less than a millisecond before it) is swapped at the next one, and one
// whose swap ends more than a quarter period after its blank counts from the
// next. The onsets are the grid's times: estimates.
class RetracePacer {
public:
    RetracePacer(HDC deviceContext, double refreshRate);
    ~RetracePacer();

    RetracePacer(const RetracePacer&) = delete;
    RetracePacer& operator=(const RetracePacer&) = delete;

    bool waitsForVblank() const { return adapter != 0; }

    // Chooses the blank of the next frame: `target` (0: none in particular) or
    // the first later one it can still make; waits for it.
    void waitToSwap(std::uint64_t target);
    // To be called right after the swap.
    SwapStamp swapped();

private:
    double now() const;
    void waitUntil(double time) const;
    bool waitForVblank() const;

    double frequency;  // counts per second
    double period;     // counts per refresh
    VblankGrid grid;
    std::uint64_t targetVblank = 0;
    std::uint64_t lastVblank = 0;
    bool hasSwapped = false;

    // The display's vertical blank wait (gdi32's D3DKMT functions).
    unsigned adapter = 0;
    unsigned sourceId = 0;
    void* waitForBlank = nullptr;
    void* closeAdapter = nullptr;
};

}  // namespace Fovix

#endif

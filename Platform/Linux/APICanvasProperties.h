#ifndef FOVIX_LINUX_API_CANVAS_PROPERTIES_H
#define FOVIX_LINUX_API_CANVAS_PROPERTIES_H

#include "Internal/FrameTiming.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Fovix {

struct SwapCompletion;

// Binds one Canvas to the X server named by $DISPLAY (Xlib, GLX, RandR, Present).
//
// Take-over: the main display is the CRTC of the primary RandR output (else of
// the first connected one); a full-screen override-redirect window covers it,
// takes the keyboard focus, shows a blank cursor, and carries a double-buffered
// RGBA GLX context made current on the calling thread. Without RandR the whole
// root window is the display, at 60 Hz, with no gamma ramp. Where a window
// manager runs, the window is its full-screen window instead, shown and given
// the keyboard before the first frame (WindowManager.h). Under Xwayland (see
// Xwayland.h) gamma ramps are refused and only the current mode is offered.
//
// Refresh: swaps are locked to the retrace through swap control where the GLX
// extension string offers it, and each swap's vblank count and time come from
// its Present completion event (a selection of our own on the window). A few
// swaps at take-over check the lock: a driver that ignores the swap interval
// (vblank_mode=0) is paced as below, and one that sends no completion events
// leaves counting to time; one line on standard error says either. Without
// swap control, swap() waits for the vertical blank itself (VblankClock), on
// the Present extension's vblank notifications (or, without Present, on a grid
// started at take-over).
//
// The refresh rate is the mode's, unless the Present vblank clock that paces
// the flips runs at another (measured at take-over; one line on standard
// error). Which vblank each frame made comes from the server: a locked swap's
// Present completion, matched by its serial; a paced swap's copy request
// (WindowCopies) against the vblank notifications (VblankClock). The last
// swap's completion is kept in one place (lastSwapCompletion).
//
// A CRTC that another live Fovix program holds is refused (DisplayClaim.h),
// naming it: "API ERROR". The screen saver and DPMS are suspended while the
// canvas is taken. A mode larger than the screen grows the screen first.
//
// Everything taken over is given back in reverse order by destroyCanvasInstance,
// by the destructor, and when a take-over fails half-way. Where the program
// cannot give back itself (SIGINT, SIGTERM, SIGHUP, a lost X connection,
// SIGKILL), a DisplayGuardian process puts the mode, screen size, gamma ramp
// and DPMS back.
class APICanvasProperties {
public:
    enum GammaState { GAMMA_NONE = 0, GAMMA_VALUE = 1, GAMMA_TABLE = 2 };

    APICanvasProperties();   // touches no device
    ~APICanvasProperties();  // destroyCanvasInstance()

    APICanvasProperties(const APICanvasProperties&) = delete;
    APICanvasProperties& operator=(const APICanvasProperties&) = delete;

    // Takes over the main display in its current mode.
    void generateCanvasInstance();
    // Switches the main display to the mode of exactly this size and depth whose
    // rate rounds to the same whole hertz, then takes it over; refreshRate is
    // then the requested value. No such mode: "API Error", nothing changed.
    void generateCanvasInstance(int width, int height, int colorDepth, double refreshRate);

    // Swaps the buffers at the next vertical blank.
    void flip();
    // Whether swap() reports vblank counts; false where swaps are locked to
    // the retrace but the driver sends no completion events.
    bool countsVblanks() const;
    // Swaps the buffers at vblank `target` (0: the next one) or, when the frame
    // comes too late for it, at the first later one it makes; returns once the
    // frame is on screen, with the vblank's count and time.
    SwapStamp swap(std::uint64_t target);
    // What the X server said about the last swap: its vblank count and time,
    // the completion's serial and mode (all zero before the first swap).
    const SwapCompletion& lastSwapCompletion() const;

    // Makes this canvas's GL context current on the calling thread, unless it
    // is already: with several canvases, each draws into its own. Cheap.
    void makeCurrent();

    // Saves the display's own gamma ramp, once, before the first change.
    void saveGammaValue();
    // Loads value^(1 / gamma) per channel. A display without a gamma ramp refuses.
    void setGammaValue(double r, double g, double b);
    // Loads three 256-entry tables (output 0-1 for input level i of 255),
    // resampled linearly to the size of the display's ramp.
    void setGammaTable(const std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& b);
    // Puts back the ramp saved by saveGammaValue.
    void destroyGammaSettings();

    // Gives everything back; nothing on an inactive instance.
    void destroyCanvasInstance();

    bool isActive() const { return active; }
    int getGammaState() const { return gammaState; }

    // Filled by a take-over.
    int width = 0;
    int height = 0;
    int colorDepth = 0;                  // bits per pixel of the visual (32 for depth 24)
    double refreshRate = 0;              // Hz
    const char* refreshRateSource = "";  // where refreshRate comes from, for file headers

private:
    struct Session;  // the X resources of one take-over, given back by its destructor
    struct Mode {
        int width;
        int height;
        int colorDepth;
        double refreshRate;
    };

    void takeOver(const Mode* requested);
    void requireGammaRamp() const;
    // The size of the display's ramp, and loading one of that size, for
    // setGammaValue and setGammaTable (Common/CanvasGamma.cpp).
    int gammaRampSize() const;
    void loadGammaRamp(const std::array<std::vector<unsigned short>, 3>& ramps);

    bool active = false;
    int gammaError = 0;
    int gammaState = GAMMA_NONE;
    std::unique_ptr<Session> session;
};

}  // namespace Fovix

#endif

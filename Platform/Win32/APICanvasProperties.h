#ifndef FOVIX_WIN32_API_CANVAS_PROPERTIES_H
#define FOVIX_WIN32_API_CANVAS_PROPERTIES_H

#include "Internal/FrameTiming.h"
#include "Win32.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Fovix {

class RetracePacer;

// Binds one Canvas to the main display of Windows: a top-most pop-up window
// over the whole screen (class "FovixWindow"), a double-buffered OpenGL
// context made with WGL and current on the calling thread, SwapBuffers per
// flip, and the display's 3 x 256 gamma ramp (Get/SetDeviceGammaRamp).
//
// Take-over in the current mode reads the mode from the screen's device
// context; take-over in a requested mode switches the display to exactly that
// mode first (ChangeDisplaySettingsA with CDS_FULLSCREEN, a temporary change)
// and switches it back when the canvas is released. A device that reports its
// refresh rate as 0 or 1 (its "default" rate) is taken to run at 60 Hz.
//
// Swaps: swap interval 1 is requested where the driver offers
// WGL_EXT_swap_control. At the first swap a few cleared frames check that
// swaps then wait for the retrace; where they do not, every swap is paced to
// the refresh by a RetracePacer (one line on standard error says so).
//
// Gamma: a value g loads entry i = 65535 x (i / 255)^(1 / g) in each channel; a
// table t loads entry i = 65535 x t[i]. The display's own ramp is saved before
// the first change and loaded back by destroyGammaSettings and at give-back. A
// display that cannot report or load a ramp refuses with "API ERROR", so that
// colour calibration falls back to software.
//
// The window is shown and brought to the front whatever show command the
// program was started with, and it takes the front back when another program
// takes it (APIApplicationProperties::bringToFront); the system never replaces
// it with a "not responding" ghost. Each change of mode or
// ramp is announced to the display guardian first (DisplayGuardian.h).
class APICanvasProperties {
public:
    enum GammaState { GAMMA_NONE = 0, GAMMA_VALUE = 1, GAMMA_TABLE = 2 };

    APICanvasProperties();   // touches no device
    ~APICanvasProperties();  // destroyCanvasInstance()

    APICanvasProperties(const APICanvasProperties&) = delete;
    APICanvasProperties& operator=(const APICanvasProperties&) = delete;

    // Takes over the main display in its current mode.
    void generateCanvasInstance();
    // Switches the main display to the mode of exactly this size, depth and
    // rate, then takes it over; refreshRate is then the requested value. A
    // switch the system refuses throws "API ERROR" / "API Error (Failed to
    // switch display mode)".
    void generateCanvasInstance(int width, int height, int colorDepth, double refreshRate);

    // swap(0).
    void flip();
    // Whether swap() reports vblank counts: those of the pacer where swaps do
    // not wait for the retrace; none where they do.
    bool countsVblanks();
    // SwapBuffers and glFinish; where swaps do not wait for the retrace, at
    // the pacer's vblank `target` (0: the next) or the first later one it makes.
    SwapStamp swap(std::uint64_t target);

    // Makes this canvas's GL context current on the calling thread, unless it
    // is already: with several canvases, each draws into its own.
    void makeCurrent();

    // Saves the display's own gamma ramp, once, before the first change.
    void saveGammaValue();
    // Loads value^(1 / gamma) per channel. A gamma that is not a positive
    // number throws "Gamma Table Error" / "Out of Range".
    void setGammaValue(double r, double g, double b);
    // Loads three 256-entry tables (output 0-1 for input level i of 255). Other
    // sizes throw "Gamma Table Error" / "Table size is out of order (not 256)."
    // (also on an inactive instance); entries outside 0-1 throw "Out of Range".
    void setGammaTable(const std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& b);
    // Puts back the ramp saved by saveGammaValue.
    void destroyGammaSettings();

    // Gives everything back; nothing on an inactive instance.
    void destroyCanvasInstance();

    bool isActive() const { return active; }
    int getGammaState() const { return gammaState; }
    HWND getWindow() const { return window; }

    // The refresh rate a device's VREFRESH or dmDisplayFrequency stands for.
    static double refreshRateOf(int reported);

    // Gives back every active instance, as destroyCanvasInstance does; for the
    // ends of a program that leave canvases alive (one at file scope, say).
    //
    //   APICanvasProperties::giveBackAll();
    //   MessageBoxA(nullptr, text, caption, MB_OK);  // not behind a canvas
    static void giveBackAll();
    // Puts back the ramp and mode of every active instance and nothing else,
    // for a program that is failing (a crash, std::terminate).
    static void restoreDisplays();

    WNDCLASSEXA windowClass;
    HDC deviceContext = nullptr;
    HWND window = nullptr;
    HGLRC glContext = nullptr;
    DEVMODEA switchMode;
    DEVMODEA currentMode;
    bool active = false;
    WORD savedGamma[3 * 256];
    int gammaState = GAMMA_NONE;
    int gammaError = 0;

    // Filled by a take-over.
    int width = 0;
    int height = 0;
    int colorDepth = 0;                  // bits per pixel
    double refreshRate = 0;              // Hz
    const char* refreshRateSource = "";  // where refreshRate comes from, for file headers

private:
    void readCurrentMode();
    void takeOver(bool switchRequested);
    void registerWindowClass();
    void createWindow();
    void createContext();
    // The size of the display's ramp, and loading one of that size, for
    // setGammaValue and setGammaTable (Common/CanvasGamma.cpp).
    int gammaRampSize() const;
    void loadGammaRamp(const std::array<std::vector<unsigned short>, 3>& ramps);
    void giveBack();
    void restoreRamp();
    void restoreMode();

    // The active instances, linked through their previous and next, so that
    // the process's ends can give them back.
    static APICanvasProperties* active_;
    APICanvasProperties* previousActive = nullptr;
    APICanvasProperties* nextActive = nullptr;
    void setUpSwaps();
    bool checkSwapLock();

    bool modeSwitched = false;  // the display runs in a requested mode
    bool gammaSaved = false;    // savedGamma holds the display's own ramp
    bool cursorHidden = false;
    bool swapsSetUp = false;
    std::unique_ptr<RetracePacer> pacer;  // null where swaps wait for the retrace
};

}  // namespace Fovix

#endif

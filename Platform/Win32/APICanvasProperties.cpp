/*
 * Takes over the Windows display for a full-screen OpenGL canvas. It switches or keeps the display
 * mode, hides the cursor, creates a top-most popup window with a WGL context, and gives each of
 * these back in reverse order. Active canvases form a doubly linked list headed by active_, so
 * giveBackAll and restoreDisplays can reach every one. Swaps are set up at first use: when a short
 * test shows that SwapBuffers does not wait for the retrace, a RetracePacer paces them instead. A
 * gamma ramp is loaded only after the display's own ramp has been read.
 */
#include "APICanvasProperties.h"

#include "APIApplicationProperties.h"
#include "APIImageProperties.h"
#include "DisplayGuardian.h"
#include "Exception.h"
#include "GammaRamp.h"
#include "PlatformGL.h"
#include "RetracePacer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace Fovix {

namespace {

const char* const api_error = "API ERROR";
const char* const gamma_refused = "Failed to set color calibration table for the video renderer.";
const char* const window_title = "Fovix Window";

[[noreturn]] void fail(const char* title, const char* message) {
    // Every failure here is thrown as an Exception tagged with this class; that is the only type
    // takeOver catches to undo a partial take-over.
    throw Exception(typeid(APICanvasProperties), title, message);
}

void* wglEntry(const char* name) { return reinterpret_cast<void*>(wglGetProcAddress(name)); }

}  // namespace

// Head of the list of active canvases; the newest is first.
APICanvasProperties* APICanvasProperties::active_ = nullptr;

APICanvasProperties::APICanvasProperties() {
    std::memset(&windowClass, 0, sizeof windowClass);
    std::memset(&switchMode, 0, sizeof switchMode);
    std::memset(&currentMode, 0, sizeof currentMode);
    std::memset(savedGamma, 0, sizeof savedGamma);
}

APICanvasProperties::~APICanvasProperties() { destroyCanvasInstance(); }

double APICanvasProperties::refreshRateOf(int reported) {
    // A rate of 0 or 1 from the display settings carries no figure and is taken as 60 Hz: 0 gives
    // 60.0, and 75 gives 75.0.
    return reported <= 1 ? 60.0 : static_cast<double>(reported);
}

void APICanvasProperties::readCurrentMode() {
    // switchMode is cleared too, so a requested mode always starts from zeroed fields.
    std::memset(&switchMode, 0, sizeof switchMode);
    std::memset(&currentMode, 0, sizeof currentMode);
    currentMode.dmSize = sizeof currentMode;
    HDC screen = GetDC(nullptr);
    currentMode.dmPelsWidth = GetDeviceCaps(screen, HORZRES);
    currentMode.dmPelsHeight = GetDeviceCaps(screen, VERTRES);
    currentMode.dmBitsPerPel = GetDeviceCaps(screen, BITSPIXEL);
    currentMode.dmDisplayFrequency = GetDeviceCaps(screen, VREFRESH);
    currentMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    ReleaseDC(nullptr, screen);
}

void APICanvasProperties::generateCanvasInstance() {
    // A canvas that is already active ignores a second call.
    if (active)
        return;
    readCurrentMode();
    // The current mode is applied again as a full-screen mode. Because takeOver(false) records no
    // switch, giveBack does not restore the mode.
    switchMode = currentMode;
    takeOver(false);
}

void APICanvasProperties::generateCanvasInstance(int width, int height, int colorDepth, double refreshRate) {
    if (active)
        return;
    readCurrentMode();
    // A rate below 1e6 keeps lround's result inside a DWORD. This check fails before anything has
    // been taken.
    if (!(width > 0 && height > 0 && colorDepth > 0 && refreshRate >= 0 && refreshRate < 1e6))
        fail(api_error, "API Error (Failed to switch display mode)");
    switchMode.dmSize = sizeof switchMode;
    switchMode.dmPelsWidth = static_cast<DWORD>(width);
    switchMode.dmPelsHeight = static_cast<DWORD>(height);
    switchMode.dmBitsPerPel = static_cast<DWORD>(colorDepth);
    switchMode.dmDisplayFrequency = static_cast<DWORD>(std::lround(refreshRate));
    switchMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    takeOver(true);
    // The requested rate, unrounded, replaces takeOver's whole-hertz figure: 59.94 asks the driver
    // for 60 Hz but is kept as 59.94.
    this->refreshRate = refreshRate;
    refreshRateSource = "the requested mode";
}

// Each step that fails gives back what the earlier ones took, so a failed
// take-over leaves the display as it was.
void APICanvasProperties::takeOver(bool switchRequested) {
    registerWindowClass();
    // A frame loop that handles no message for 5 s would otherwise be covered
    // by the system's "not responding" ghost of the window.
    DisableProcessWindowsGhosting();
    // DisplayGuardian is told before the mode changes, and modeRestored pairs with it when the
    // change is refused.
    if (switchRequested)
        DisplayGuardian::modeSwitching();
    if (ChangeDisplaySettingsA(&switchMode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        if (switchRequested)
            DisplayGuardian::modeRestored();
        fail(api_error, "API Error (Failed to switch display mode)");
    }
    // Only a requested switch is undone by restoreMode, through giveBack or restoreDisplays.
    modeSwitched = switchRequested;
    width = static_cast<int>(switchMode.dmPelsWidth);
    height = static_cast<int>(switchMode.dmPelsHeight);
    colorDepth = static_cast<int>(switchMode.dmBitsPerPel);
    refreshRate = refreshRateOf(static_cast<int>(switchMode.dmDisplayFrequency));
    refreshRateSource = switchMode.dmDisplayFrequency > 1 ? "the display settings' whole hertz (DEVMODE)"
                                                          : "assumed: the display settings give no rate";
    // ShowCursor keeps a display counter. cursorHidden records this one decrement, so giveBack
    // undoes exactly one.
    ShowCursor(FALSE);
    cursorHidden = true;
    try {
        createWindow();
        createContext();
    } catch (const Exception&) {
        // A window or context made before the failure is given back, together with the mode and
        // cursor, before the exception is rethrown.
        giveBack();
        throw;
    }
    active = true;
    gammaState = GAMMA_NONE;
    gammaSaved = false;
    // The canvas is inserted at the head of the active list.
    nextActive = active_;
    if (active_)
        active_->previousActive = this;
    active_ = this;

    MSG pending;
    PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE);
    // Shown whatever show command the program was started with: a minimised or
    // hidden canvas would run the experiment unseen. The first ShowWindow of a
    // process takes the launcher's STARTUPINFO value instead of its argument.
    ShowWindow(window, SW_SHOWNORMAL);
    APIApplicationProperties::bringToFront(window);
}

// A class registered by an earlier canvas of this process stays registered;
// registering it again is refused, and that refusal is ignored.
void APICanvasProperties::registerWindowClass() {
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = &APIApplicationProperties::windowProcedure;
    windowClass.hInstance = APIApplicationProperties::startupinfo.hInstance;
    windowClass.lpszMenuName = "Fovix Window";
    windowClass.lpszClassName = APIApplicationProperties::startupinfo.windowClassName;
    RegisterClassExA(&windowClass);
}

void APICanvasProperties::createWindow() {
    // The window covers the primary screen at 0, 0. Its size comes from the system metrics, read
    // after the mode change, so it matches the new resolution.
    window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_APPWINDOW,
                             APIApplicationProperties::startupinfo.windowClassName, window_title, WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                             APIApplicationProperties::startupinfo.hInstance, nullptr);
    if (!window)
        fail(api_error, "Failed to regist main window.");
}

void APICanvasProperties::createContext() {
    deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 2;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE |
                     PFD_GENERIC_ACCELERATED;
    format.iPixelType = PFD_TYPE_RGBA;
    const BYTE depth = static_cast<BYTE>(switchMode.dmBitsPerPel);
    format.cColorBits = depth;
    // Each channel gets a quarter of the colour depth: 32 bits gives 8 each, 24 gives 6.
    format.cRedBits = format.cGreenBits = format.cBlueBits = format.cAlphaBits = depth / 4;
    format.cDepthBits = 32;
    format.cStencilBits = 1;
    format.cAuxBuffers = 4;
    format.iLayerType = PFD_MAIN_PLANE;
    // ChoosePixelFormat picks the closest format the driver has, not an exact match. It gives 0
    // when there is none, and SetPixelFormat then fails.
    const int chosen = ChoosePixelFormat(deviceContext, &format);
    if (!SetPixelFormat(deviceContext, chosen, &format))
        fail(api_error, "API Error (Failed to set pixel format).");
    glContext = wglCreateContext(deviceContext);
    if (!glContext)
        fail(api_error, "API Error (Failed to set OpenGL context).");
    if (!wglMakeCurrent(deviceContext, glContext))
        fail(api_error, "API Error (Failed to set OpenGL context).");
}

void APICanvasProperties::flip() { swap(0); }

bool APICanvasProperties::countsVblanks() {
    // True only when the swap check found that swaps do not wait for the retrace, and a pacer was
    // made.
    setUpSwaps();
    return pacer != nullptr;
}

SwapStamp APICanvasProperties::swap(std::uint64_t target) {
    if (!active)
        return SwapStamp();
    setUpSwaps();
    if (pacer)
        pacer->waitToSwap(target);
    SwapBuffers(deviceContext);
    // glFinish blocks until the swap has completed, so the pacer's stamp is taken after it.
    glFinish();
    return pacer ? pacer->swapped() : SwapStamp();
}

// Once per take-over, at the first swap (the window is shown by then):
// swap interval 1 where the driver offers it, then the check of whether
// swaps wait for the retrace.
void APICanvasProperties::setUpSwaps() {
    if (swapsSetUp || !active)
        return;
    // The flag is set before the work, so the check and the notice run once per take-over even
    // when the check's swaps are slow.
    swapsSetUp = true;
    using ExtensionsFunction = const char*(WINAPI*)();
    using DeviceExtensionsFunction = const char*(WINAPI*)(HDC);
    using IntervalFunction = BOOL(WINAPI*)(int);
    const char* extensions = nullptr;
    // The EXT query needs no device context; the ARB query is given this canvas's.
    if (const auto list = reinterpret_cast<ExtensionsFunction>(wglEntry("wglGetExtensionsStringEXT")))
        extensions = list();
    else if (const auto deviceList = reinterpret_cast<DeviceExtensionsFunction>(
                 wglEntry("wglGetExtensionsStringARB")))
        extensions = deviceList(deviceContext);
    if (listsExtension(extensions, "WGL_EXT_swap_control"))
        if (const auto setInterval = reinterpret_cast<IntervalFunction>(wglEntry("wglSwapIntervalEXT")))
            setInterval(1);
    // When swaps are locked to the retrace, no pacer is made, and SwapBuffers itself paces the
    // frames.
    if (checkSwapLock())
        return;
    pacer = std::make_unique<RetracePacer>(deviceContext, refreshRate);
    timingNotice(pacer->waitsForVblank()
                     ? "swaps do not wait for the retrace: flips are paced to the display's vertical blank; "
                       "counts and onsets are estimates."
                     : "swaps do not wait for the retrace: flips are paced to the refresh period on the "
                       "performance counter; counts and onsets are estimates.");
}

// A few cleared frames swapped back to back: locked to the retrace, each takes a refresh.
bool APICanvasProperties::checkSwapLock() {
    constexpr int swaps = 6;
    double intervals[swaps - 1];
    LARGE_INTEGER frequency, last, now;
    QueryPerformanceFrequency(&frequency);
    glClearColor(0, 0, 0, 1);
    for (int i = 0; i < swaps; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(deviceContext);
        glFinish();
        QueryPerformanceCounter(&now);
        // The first swap only starts the clock, so six swaps give five intervals. Each is compared
        // with the expected period, e.g. 16.667 ms at 60 Hz.
        if (i > 0)
            intervals[i - 1] = 1000.0 * static_cast<double>(now.QuadPart - last.QuadPart) /
                               static_cast<double>(frequency.QuadPart);
        last = now;
    }
    return swapsWaitForRetrace(intervals, nullptr, swaps - 1, 1000.0 / refreshRate);
}

void APICanvasProperties::makeCurrent() {
    if (glContext && wglGetCurrentContext() != glContext)
        wglMakeCurrent(deviceContext, glContext);
}

void APICanvasProperties::saveGammaValue() {
    if (!active || gammaState != GAMMA_NONE)
        return;
    // The ramp is read only while gammaState is GAMMA_NONE, so the one saved is the display's own.
    // A failed read leaves gammaSaved false.
    gammaSaved = GetDeviceGammaRamp(deviceContext, savedGamma) != 0;
}

// SetDeviceGammaRamp takes exactly 256 entries per channel.
int APICanvasProperties::gammaRampSize() const { return 256; }

void APICanvasProperties::loadGammaRamp(const GammaRamps& ramps) {
    WORD ramp[3 * 256];
    // The channels are laid end to end: red in 0–255, green in 256–511, blue in 512–767.
    for (int c = 0; c < 3; ++c)
        std::copy(ramps[c].begin(), ramps[c].end(), ramp + c * 256);
    saveGammaValue();
    if (!gammaSaved)
        fail(api_error, gamma_refused);  // without the display's own ramp there is no way back
    // DisplayGuardian receives the display's own ramp before the first change, so it has a ramp to
    // put back.
    if (gammaState == GAMMA_NONE)
        DisplayGuardian::rampLoading(savedGamma);
    if (SetDeviceGammaRamp(deviceContext, ramp)) {
        gammaError = 0;
        return;
    }
    const DWORD error = GetLastError();
    // The value -1 marks a refusal that left no system error code.
    gammaError = error ? static_cast<int>(error) : -1;
    fail(api_error, gamma_refused);
}

void APICanvasProperties::destroyGammaSettings() {
    // Only the GAMMA_VALUE and GAMMA_TABLE states have a ramp to restore.
    if (!active || (gammaState != GAMMA_VALUE && gammaState != GAMMA_TABLE))
        return;
    restoreRamp();
}

void APICanvasProperties::restoreRamp() {
    SetDeviceGammaRamp(deviceContext, savedGamma);
    gammaState = GAMMA_NONE;
    DisplayGuardian::rampRestored();
}

void APICanvasProperties::restoreMode() {
    // Passing null and 0 returns the display to the mode stored in the registry.
    ChangeDisplaySettingsA(nullptr, 0);
    modeSwitched = false;
    DisplayGuardian::modeRestored();
}

void APICanvasProperties::destroyCanvasInstance() {
    if (!active)
        return;
    // The gamma is restored while the device context still exists, before giveBack releases it.
    destroyGammaSettings();
    giveBack();
    pacer.reset();
    swapsSetUp = false;
    active = false;
    // The canvas is unlinked; a canvas with no previous canvas is the head, so active_ moves on to
    // the next one.
    if (previousActive)
        previousActive->nextActive = nextActive;
    else
        active_ = nextActive;
    if (nextActive)
        nextActive->previousActive = previousActive;
    previousActive = nextActive = nullptr;
}

void APICanvasProperties::giveBackAll() {
    // Each call unlinks the current head, so the loop ends when the list is empty.
    while (active_)
        active_->destroyCanvasInstance();
}

void APICanvasProperties::restoreDisplays() {
    // Only the gamma and any switched mode are restored; the windows, the contexts and the list
    // stay as they are.
    for (APICanvasProperties* canvas = active_; canvas; canvas = canvas->nextActive) {
        canvas->destroyGammaSettings();
        if (canvas->modeSwitched)
            canvas->restoreMode();
    }
}

// The context, the window, the display mode and the pointer, in reverse order
// of taking; what was never taken is skipped.
void APICanvasProperties::giveBack() {
    if (glContext) {
        // The image side is told before the context is deleted.
        APIImageProperties::contextDestroyed(glContext);
        // A context that is current on this thread is released first, so no deleted context is
        // left current.
        if (wglGetCurrentContext() == glContext)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
    }
    if (deviceContext) {
        ReleaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
    if (window) {
        // The window is marked before DestroyWindow, so its WM_DESTROY posts no quit message.
        APIApplicationProperties::markGivenBack(window);
        DestroyWindow(window);
        window = nullptr;
    }
    if (modeSwitched)
        restoreMode();
    if (cursorHidden) {
        ShowCursor(TRUE);
        cursorHidden = false;
    }
}

}  // namespace Fovix

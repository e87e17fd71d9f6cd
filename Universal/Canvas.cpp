/*
 * Ties one platform display instance to a FrameTiming that paces and judges flips. set() builds
 * the instance, and adopt() runs initializeProperties, which copies the display's size and rate,
 * restarts the timing, prepares GL with two initial flips, registers with Display and sets up
 * fonts. release() and withdrawRegistration() undo this, in that order. Every flip variant ends in
 * present(), which checks its arguments, draws the overlays, waits for GL, lets FrameTiming swap
 * through a PlatformDisplay and copies the judged counts into FPSStatus. Physical settings turn
 * visual angles into pixels.
 */
#include "Canvas.h"

#include "APICanvasProperties.h"
#include "Display.h"
#include "Exception.h"
#include "Internal/FrameLogStream.h"
#include "Internal/FrameTiming.h"
#include "Math/Numeric.h"
#include "Mouse.h"
#include "ShaderLayer.h"
#include "VariableMonitor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace Fovix {

namespace {

// The frame timing's view of the platform layer.
class PlatformDisplay final : public FrameDisplay {
public:
    // A new adapter is made on each present and holds the instance by reference, so it must not
    // outlive that call.
    explicit PlatformDisplay(APICanvasProperties& api) : api(api) {}
    Clock now() override { return Clock(); }
    bool countsVblanks() override { return api.countsVblanks(); }
    SwapStamp swap(std::uint64_t target) override { return api.swap(target); }

private:
    APICanvasProperties& api;
};

}  // namespace

// ---- construction and set-up ----------------------------------------------------

Canvas::Canvas() : timing(std::make_unique<FrameTiming>()) {}

Canvas::Canvas(CanvasMode mode) : timing(std::make_unique<FrameTiming>()) { set(mode); }

Canvas::Canvas(int width, int height, int colorDepth, double refreshRate, CanvasMode mode)
    : timing(std::make_unique<FrameTiming>()) {
    set(width, height, colorDepth, refreshRate, mode);
}

// release() runs first because it needs the instance to make the GL context current.
Canvas::~Canvas() {
    release();
    withdrawRegistration();
}

// A later use of Display then fails with "NO CANVAS" instead of touching freed memory.
void Canvas::withdrawRegistration() {
    if (Display::the_canvas == this)
        Display::the_canvas = nullptr;
}

void Canvas::set(CanvasMode) {
    // A canvas takes a display once, and a second set() while one is held throws.
    if (hasInstance)
        throw ALREADY_SET;
    auto instance = std::make_unique<APICanvasProperties>();
    instance->generateCanvasInstance();
    adopt(std::move(instance));
}

void Canvas::set(int width, int height, int colorDepth, double refreshRate, CanvasMode) {
    if (hasInstance)
        throw ALREADY_SET;
    auto instance = std::make_unique<APICanvasProperties>();
    instance->generateCanvasInstance(width, height, colorDepth, refreshRate);
    adopt(std::move(instance));
}

// A set-up that fails after the take-over (no display lists for the fonts)
// gives the display back and leaves no registration behind: the canvas object
// of a throwing constructor is never destroyed.
void Canvas::adopt(std::unique_ptr<APICanvasProperties> instance) {
    api = std::move(instance);
    // hasInstance is set before initialization because the set-up's clear and flip calls go
    // through present(), which throws NO DISPLAY without it.
    hasInstance = true;
    try {
        initializeProperties();
    } catch (...) {
        // Undoes the take-over in the same order as the destructor does.
        release();
        withdrawRegistration();
        throw;
    }
}

void Canvas::release() {
    if (hasInstance) {
        // The context is made current first, since the shader layer's GL objects can only be
        // deleted in their own context.
        useContext();
        shaders.reset();  // its programs and buffers live in this context
        api->destroyCanvasInstance();
        api.reset();
    }
    // Clearing the flag even when nothing was held makes release() repeatable, so a later call
    // does nothing.
    hasInstance = false;
}

// Several canvases may live at once: each draws into its own GL context.
void Canvas::useContext() const {
    if (api)
        api->makeCurrent();
}

void Canvas::initializeProperties() {
    resetCounters();
    width = api->width;
    height = api->height;
    colorDepth = api->colorDepth;
    refreshRate = api->refreshRate;
    // For example, 60 Hz gives 1000 / 60 = 16.67 ms, which is set again after resetCounters()
    // zeroed it.
    refreshInterval = 1000.0 / refreshRate;
    // The timing is restarted before setGraphicsState(), because that call already flips.
    timing->restart(refreshRate, Clock());
    center.x_ = width * 0.5;
    center.y_ = height * 0.5;
    RefreshRate = refreshRate;
    setGraphicsState();
    // Registration happens inside adopt()'s try block, so a failure in the font set-up below is
    // followed by withdrawRegistration().
    Display::setDefaultCanvas(this);
    setfontLCD();
    setfontMinimum();
    setFillOvalPrimitives();
    clearColor = Color::black;
    // The area is inclusive: width 1920 gives x from 0 to 1919.
    area = Rectangle(0, 0, width - 1, height - 1);
}

void Canvas::resetCounters() {
    FPSStatus = FPSStatusRecord();
    lastFrameInterval = 0;
    refreshInterval = 0;
    showingFPS = false;
    barRect = Rectangle(0, 0, 101, 11);
    barColor = Color::blue;
    barBackColor = Color(0.25, 0.25, 0.25, 1);
}

void Canvas::setGraphicsState() {
    glMatrixMode(GL_PROJECTION);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glLoadIdentity();
    // Top is 0 and bottom is height, so y grows downwards from the top-left corner.
    glOrtho(0, width, height, 0, -1, 1);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.375, 0.375, 0);  // whole-number coordinates land on pixel centres
    glPushMatrix();

    glShadeModel(GL_FLAT);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Turns off every fixed-function stage that would change drawn or copied pixel values.
    for (GLenum capability : {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_DEPTH_TEST, GL_DITHER, GL_FOG,
                              GL_LIGHTING, GL_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
        glDisable(capability);

    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glPixelTransferi(GL_MAP_STENCIL, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        glPixelTransferf(scale, 1.0f);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
        glPixelTransferf(bias, 0.0f);

    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStoref(GL_UNPACK_ALIGNMENT, 4.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStoref(GL_PACK_ALIGNMENT, 4.0f);

    glClearColor(0, 0, 0, 1);

    // Two cleared frames; they leave two refreshes pending, so the program's
    // first flip waits for them.
    clear(BACK);
    flip(2);
    clear(BACK);
    flip(2);
}

// ---- clearing ----------------------------------------------------------------------

void Canvas::clear(Color c, TargetSurface s) {
    useContext();
    glClearColor(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                 static_cast<GLfloat>(c.a));
    switch (s) {
    case BACK:
    case SURFACE_1:  // the back buffer: the only buffer the canvas leaves selected
        glDrawBuffer(GL_BACK);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case FRONT:
        glDrawBuffer(GL_FRONT);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    // Other surfaces clear nothing, but the clear colour set above stays in force.
    default: break;
    }
    // Drawing returns to the back buffer even after a FRONT clear.
    glDrawBuffer(GL_BACK);
}

void Canvas::clear(TargetSurface s) { clear(clearColor, s); }

void Canvas::setClearColor(Color c) { clearColor = c; }

// ---- presenting ----------------------------------------------------------------------

void Canvas::flip(int n) { present(n, {}, false); }
void Canvas::flip(int n, std::string_view label) { present(n, label, false); }
void Canvas::flipAfterHold(int n) { present(n, {}, true); }
void Canvas::flipAfterHold(int n, std::string_view label) { present(n, label, true); }

void Canvas::present(int n, std::string_view label, bool endsHold) {
    requirePositiveFrameCount(n);
    // A label must be shorter than FrameRecord::label_size, and bytes below 0x20 and 0x7F are
    // refused. Arguments are checked before the display is.
    if (label.size() >= FrameRecord::label_size ||
        std::any_of(label.begin(), label.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        throw Exception(typeid(*this), "ARGUMENT ERROR",
                        "a frame label has at most 31 bytes and no control characters.");
    if (!hasInstance)
        throw Exception(typeid(*this), "NO DISPLAY", "The canvas owns no display: set it up before flipping.");
    useContext();

    // The monitor, FPS bar and pointer are drawn into the back buffer, and glFinish completes all
    // drawing before FrameTiming makes the swap.
    VariableMonitor_Console::process();
    if (showingFPS)
        displayFPS();
    Mouse::drawPointer();
    glFinish();

    PlatformDisplay display(*api);
    // The label and hold flag are attached before flip() so that they belong to this flip.
    timing->annotateNext(label, endsHold);
    timing->flip(display, n);
    lastFrameInterval = timing->lastFrameInterval();
    // The counts are copied only when the timing judged this flip, and are otherwise left as they
    // were.
    if (timing->judgedLastFlip())
        publishFrameCounts();
}

void Canvas::publishFrameCounts() {
    FPSStatus.requested = timing->requested();
    FPSStatus.failed = timing->failed();
    // failedFlips counts flips that missed at least one refresh.
    if (timing->lastFailed() != 0)
        FPSStatus.failedFlips += 1;
    // For example, 120 requested and 3 failed refreshes give 123 elapsed.
    FPSStatus.elapsed = FPSStatus.failed + FPSStatus.requested;
    FPSStatus.lastFailedCount = timing->lastFailed();
}

void Canvas::flipAndWait(int n) { flip(n); }
void Canvas::displayFrameWithWait(int n) { flip(n); }
void Canvas::displayFrame() { flip(1); }

void Canvas::requirePositiveFrameCount(int n) const {
    if (n <= 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "frame duration must be more than zero.");
}

// Refuses n <= 0 like flip: keeping a frame "zero refreshes longer" has no meaning.
void Canvas::flipAfter(int n) {
    requirePositiveFrameCount(n);
    // For example, flipAfter(3) adds 2 refreshes to the hold and then flips for 1.
    timing->holdLonger(n - 1);
    flip(1);
}

// These overloads are exact matches for floating-point arguments, so flip(1.5) throws instead of
// converting to 1.
void Canvas::flip(double) { refuseFractionalFrames(); }
void Canvas::flip(float) { refuseFractionalFrames(); }
void Canvas::displayFrameWithWait(double) { refuseFractionalFrames(); }

void Canvas::refuseFractionalFrames() const {
    throw Exception(typeid(*this), "Specification Error", "Canvas::flip can not accept float point number.");
}

// ---- frame checking ------------------------------------------------------------------

void Canvas::watchFPS() { timing->watch(Clock()); }
void Canvas::enableFPSChecker() { watchFPS(); }

void Canvas::ignoreFPS() { timing->ignore(); }
void Canvas::disableFPSChecker() { ignoreFPS(); }

void Canvas::showFPS() { showingFPS = true; }
void Canvas::enableDisplayingFPS() { showFPS(); }
void Canvas::hideFPS() { showingFPS = false; }
void Canvas::disableDisplayingFPS() { hideFPS(); }

// Only the totals are reset; failedFlips and lastFailedCount keep their values.
void Canvas::initFPS() {
    timing->resetTotals();
    FPSStatus.failed = 0;
    FPSStatus.requested = 0;
    FPSStatus.elapsed = 0;
}

int Canvas::lastFailedFrames() { return timing->lastFailed(); }

// ---- queries -----------------------------------------------------------------------------

int Canvas::getWidth() const { return width; }
int Canvas::getHeight() const { return height; }
int Canvas::getColorDepth() const { return colorDepth; }
double Canvas::getRefreshRate() const { return refreshRate; }
// width / 2 is integer division; for example, 1920 gives 959.5, the point between pixels 959 and
// 960.
double Canvas::getHcenter() const { return width / 2 - 0.5; }
double Canvas::getVcenter() const { return height / 2 - 0.5; }
Point Canvas::getCenter() const { return Point(getHcenter(), getVcenter()); }

// ---- physical settings and calibration --------------------------------------------------

void Canvas::setPhysicalSettings(double physicalWidth, double physicalHeight, double viewingDistance,
                                 int horizontalPixels, int verticalPixels) {
    this->physicalWidth = physicalWidth;
    this->physicalHeight = physicalHeight;
    this->viewingDistance = viewingDistance;
    this->horizontalPixels = horizontalPixels;
    this->verticalPixels = verticalPixels;
}

int Canvas::horizontalArcdegToPixel(double deg) { return arcdegToPixel(deg, horizontalPixels, physicalWidth); }

int Canvas::varticalArcdegToPixel(double deg) { return arcdegToPixel(deg, verticalPixels, physicalHeight); }

double Canvas::arcdegToPixels(double deg) const {
    // The formula is pixels = 2 * (pixels per length) * distance * tan(deg / 2). For example, 1920
    // pixels on 50 cm viewed at 57 cm give about 38.2 pixels for 1 degree.
    const double exact = 2 * (horizontalPixels / physicalWidth) * viewingDistance * std::tan(deg * PI / 360);
    // The check runs after the computation, so a NaN or infinite result and a non-positive size,
    // distance or pixel count are all refused together.
    if (!std::isfinite(exact) || !(physicalWidth > 0) || !(viewingDistance > 0) || horizontalPixels <= 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR",
                        "degrees of visual angle need the canvas's physical settings (setPhysicalSettings).");
    return exact;
}

// Truncates toward zero. A result that is no int (physical settings never set,
// a zero size, an angle near 180 degrees) is refused rather than converted.
int Canvas::arcdegToPixel(double deg, int pixels, double physicalSize) const {
    const double exact = 2 * (pixels / physicalSize) * viewingDistance * std::tan(deg * PI / 360);
    // The negated comparison also catches NaN. Any magnitude below 2^31 truncates into the int
    // range.
    if (!(std::fabs(exact) < 2147483648.0))
        throw Exception(typeid(*this), "ARGUMENT ERROR",
                        "visual angle cannot be converted to pixels with these physical settings.");
    return static_cast<int>(exact);
}

int Canvas::getDisplayHorizontalPixelNumber() { return horizontalPixels; }
int Canvas::getDisplayVerticalPixelNumber() { return verticalPixels; }

void Canvas::setGammaValue(double r, double g, double b) {
    // Without a display the gamma calls do nothing and throw nothing.
    if (hasInstance)
        api->setGammaValue(r, g, b);
}

void Canvas::setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                           const std::vector<double>& b) {
    if (hasInstance)
        api->setGammaTable(r, g, b);
}

}  // namespace Fovix

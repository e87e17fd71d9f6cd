/*
 * Forwards static calls to one default canvas so that code can draw, flip and query without
 * holding a Canvas. setDefaultCanvas stores a canvas only while none is stored, and canvas()
 * throws "NO CANVAS" when none is, so each forwarding call throws that before reaching any Canvas
 * method. Every other function is a one-line forward with the same arguments and the same result.
 * RefreshRate and center are objects whose conversions read the canvas at each use, so their
 * values follow the canvas set up later and throw like the calls when there is none.
 */
#include "Display.h"

#include "Exception.h"

namespace Fovix {

// Null until setDefaultCanvas receives a non-null canvas.
Canvas* Display::the_canvas = nullptr;
// Empty objects: their values come from the conversion operators below, computed at each read.
const Display::READ_ONLY_REFRESH_ Display::RefreshRate{};
const Display::READ_ONLY_CENTER_ Display::center{};

// Every forwarding call goes through this check.
Canvas& Display::canvas() {
    if (!the_canvas)
        throw Exception(typeid(Display), "NO CANVAS", "There is no canvas to draw on: set up a Canvas first.");
    return *the_canvas;
}

// Converting RefreshRate before a canvas exists throws "NO CANVAS" rather than yielding a number.
Display::READ_ONLY_REFRESH_::operator double() const { return canvas().getRefreshRate(); }
Display::READ_ONLY_CENTER_::operator Point() const { return canvas().getCenter(); }
Display::READ_ONLY_X_::operator double() const { return canvas().getHcenter(); }
Display::READ_ONLY_Y_::operator double() const { return canvas().getVcenter(); }

// A second canvas does not replace the first; passing null while none is set leaves it null.
void Display::setDefaultCanvas(Canvas* c) {
    if (!the_canvas)
        the_canvas = c;
}

void Display::flip(int n) { canvas().flip(n); }
void Display::flipAndWait(int n) { canvas().flipAndWait(n); }
void Display::displayFrame() { canvas().displayFrame(); }
void Display::displayFrameWithWait(int n) { canvas().displayFrameWithWait(n); }
void Display::flipAfter(int n) { canvas().flipAfter(n); }
// The double and float overloads forward unchanged, so the canvas chooses how a fractional count
// is handled.
void Display::flip(double n) { canvas().flip(n); }
void Display::flip(float n) { canvas().flip(n); }
void Display::displayFrameWithWait(double n) { canvas().displayFrameWithWait(n); }

// The Color is passed by value; its stored device components reach the canvas as they are.
void Display::clear(Color c, Canvas::TargetSurface s) { canvas().clear(c, s); }
void Display::clear(Canvas::TargetSurface s) { canvas().clear(s); }
void Display::setClearColor(Color c) { canvas().setClearColor(c); }

void Display::watchFPS() { canvas().watchFPS(); }
void Display::enableFPSChecker() { canvas().enableFPSChecker(); }
void Display::ignoreFPS() { canvas().ignoreFPS(); }
void Display::disableFPSChecker() { canvas().disableFPSChecker(); }
void Display::showFPS() { canvas().showFPS(); }
void Display::enableDisplayingFPS() { canvas().enableDisplayingFPS(); }
void Display::hideFPS() { canvas().hideFPS(); }
void Display::disableDisplayingFPS() { canvas().disableDisplayingFPS(); }
void Display::initFPS() { canvas().initFPS(); }
// Reads the canvas's count as is; nothing is kept here.
int Display::lastFailedFrames() { return canvas().lastFailedFrames(); }

int Display::getWidth() { return canvas().getWidth(); }
int Display::getHeight() { return canvas().getHeight(); }
int Display::getColorDepth() { return canvas().getColorDepth(); }
double Display::getRefreshRate() { return canvas().getRefreshRate(); }
double Display::getHcenter() { return canvas().getHcenter(); }
double Display::getVcenter() { return canvas().getVcenter(); }
Point Display::getCenter() { return canvas().getCenter(); }

// Color's calibration calls land here; because "NO CANVAS" is an Exception, calibrating before a
// canvas exists counts as a refusal and falls back to software, or throws under strict_match.
void Display::setGammaValue(double r, double g, double b) { canvas().setGammaValue(r, g, b); }
void Display::setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                            const std::vector<double>& b) {
    canvas().setGammaTable(r, g, b);
}

// pix and drawPixel, and likewise line and drawLine, forward to the canvas methods of the same
// names.
void Display::pix(double x, double y, const Color& c) { canvas().pix(x, y, c); }
void Display::pix(const Point& p, const Color& c) { canvas().pix(p, c); }
// The arrays are passed through; the canvas reads n entries from each.
void Display::pix(int n, double* xs, double* ys, const Color& c) { canvas().pix(n, xs, ys, c); }
void Display::pix(int n, double* xs, double* ys, const Color* cs) { canvas().pix(n, xs, ys, cs); }
void Display::pix(int n, const Point* ps, const Color* cs) { canvas().pix(n, ps, cs); }
void Display::drawPixel(double x, double y, const Color& c) { canvas().drawPixel(x, y, c); }
void Display::drawPixel(const Point& p, const Color& c) { canvas().drawPixel(p, c); }
void Display::drawPixel(int n, double* xs, double* ys, const Color& c) { canvas().drawPixel(n, xs, ys, c); }
void Display::drawPixel(int n, double* xs, double* ys, const Color* cs) { canvas().drawPixel(n, xs, ys, cs); }
void Display::drawPixel(int n, const Point* ps, const Color* cs) { canvas().drawPixel(n, ps, cs); }

void Display::line(double x1, double y1, double x2, double y2, const Color& c) {
    canvas().line(x1, y1, x2, y2, c);
}
void Display::line(const Point& p1, const Point& p2, const Color& c) { canvas().line(p1, p2, c); }
void Display::drawLine(double x1, double y1, double x2, double y2, const Color& c) {
    canvas().drawLine(x1, y1, x2, y2, c);
}
void Display::drawLine(const Point& p1, const Point& p2, const Color& c) { canvas().drawLine(p1, p2, c); }

void Display::rect(const Rectangle& r, const Color& c) { canvas().rect(r, c); }
void Display::rect(int n, const Rectangle* rs, const Color& c) { canvas().rect(n, rs, c); }
void Display::rect(int n, const Rectangle* rs, const Color* cs) { canvas().rect(n, rs, cs); }
// The range is forwarded as given; how from and to bound the arrays is up to the canvas.
void Display::rect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) {
    canvas().rect(from, to, rs, cs);
}
void Display::fillRect(const Rectangle& r, const Color& c) { canvas().fillRect(r, c); }
void Display::fillRect(int n, const Rectangle* rs, const Color& c) { canvas().fillRect(n, rs, c); }
void Display::fillRect(int n, const Rectangle* rs, const Color* cs) { canvas().fillRect(n, rs, cs); }
void Display::fillRect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) {
    canvas().fillRect(from, to, rs, cs);
}

void Display::oval(const Rectangle& r, const Color& c) { canvas().oval(r, c); }
void Display::fillOval(const Rectangle& r, const Color& c) { canvas().fillOval(r, c); }
void Display::polygon(const Point* ps, unsigned int n, const Color& c) { canvas().polygon(ps, n, c); }
void Display::drawPolygon(const Point* ps, unsigned int n, const Color& c) { canvas().drawPolygon(ps, n, c); }

// Forwarded unchanged; fillSource and c are used by the canvas, not here.
void Display::copy(const Rectangle& source, const Rectangle& target, bool fillSource, const Color& c) {
    canvas().copy(source, target, fillSource, c);
}

// Returns whatever the canvas's msg returns.
int Display::msg(const char* text, double x, double y, Color c, int align, double maxWidth) {
    return canvas().msg(text, x, y, c, align, maxWidth);
}
int Display::msg(const std::string& text, double x, double y, Color c, int align, double maxWidth) {
    return canvas().msg(text, x, y, c, align, maxWidth);
}
int Display::showMessage(const char* text, double x, double y, Color c, int align, double maxWidth) {
    return canvas().showMessage(text, x, y, c, align, maxWidth);
}
int Display::showMessage(const std::string& text, double x, double y, Color c, int align, double maxWidth) {
    return canvas().showMessage(text, x, y, c, align, maxWidth);
}
// This overload takes no alignment or width; the canvas applies its own.
int Display::message(const char* text, double x, double y, Color c) { return canvas().message(text, x, y, c); }

void Display::progressbar(double ratio) { canvas().progressbar(ratio); }
void Display::progressbar(const Rectangle& r, Color fill, Color back) { canvas().progressbar(r, fill, back); }
void Display::progressbar(double left, double top, double right, double bottom, Color fill, Color back) {
    canvas().progressbar(left, top, right, bottom, fill, back);
}

// The image is passed by reference; nothing is copied here.
void Display::drawImage(const Image& image) { canvas().drawImage(image); }
void Display::drawImage(const Image& image, double left, double top) { canvas().drawImage(image, left, top); }
// Fills the caller's image from the canvas region source.
void Display::to(Image& image, const Rectangle& source) { canvas().to(image, source); }

}  // namespace Fovix

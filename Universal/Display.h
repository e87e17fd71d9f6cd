#ifndef FOVIX_DISPLAY_H
#define FOVIX_DISPLAY_H

#include "Canvas.h"

#include <string>
#include <vector>

namespace Fovix {

// "The" screen without holding a canvas: static operations that forward to
// the default canvas, the first canvas that completed its set-up.
//
//   Canvas canvas(Canvas::FULLSCREEN);
//   Display::clear(Canvas::BACK);
//   Display::rect(Rectangle(0, 0, 9, 9), Color::red);
//   Display::flip(1);
//
// Every operation behaves exactly as the Canvas member of the same name. With
// no default canvas (none set up yet, or the default one destroyed) each of
// them throws Exception "NO CANVAS".
class Display {
public:
    Display() = delete;

    // Conversions that read the default canvas at the moment of use.
    struct READ_ONLY_REFRESH_ {
        operator double() const;
    };  // its refresh rate
    struct READ_ONLY_CENTER_ {
        operator Point() const;
    };  // its getCenter()
    struct READ_ONLY_X_ {
        operator double() const;
    };  // its getHcenter()
    struct READ_ONLY_Y_ {
        operator double() const;
    };  // its getVcenter()

    // The default canvas, or null. Set by canvas set-up and setDefaultCanvas
    // when there is none; withdrawn when that canvas is destroyed.
    static Canvas* the_canvas;
    static const READ_ONLY_REFRESH_ RefreshRate;
    static const READ_ONLY_CENTER_ center;

    // Registers c only when no default canvas is registered.
    static void setDefaultCanvas(Canvas* c);

    // presenting
    static void flip(int n);
    static void flipAndWait(int n);
    static void displayFrame();
    static void displayFrameWithWait(int n);
    static void flipAfter(int n);
    static void flip(double n);  // always "Specification Error"
    static void flip(float n);
    static void displayFrameWithWait(double n);

    // clearing
    static void clear(Color c, Canvas::TargetSurface s);
    static void clear(Canvas::TargetSurface s);
    static void setClearColor(Color c);

    // frame checking
    static void watchFPS();
    static void enableFPSChecker();
    static void ignoreFPS();
    static void disableFPSChecker();
    static void showFPS();
    static void enableDisplayingFPS();
    static void hideFPS();
    static void disableDisplayingFPS();
    static void initFPS();
    static int lastFailedFrames();

    // queries
    static int getWidth();
    static int getHeight();
    static int getColorDepth();
    static double getRefreshRate();
    static double getHcenter();
    static double getVcenter();
    static Point getCenter();

    // calibration: nothing when the default canvas owns no display
    static void setGammaValue(double r, double g, double b);
    static void setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                              const std::vector<double>& b);

    // points
    static void pix(double x, double y, const Color& c);
    static void pix(const Point& p, const Color& c);
    static void pix(int n, double* xs, double* ys, const Color& c);
    static void pix(int n, double* xs, double* ys, const Color* cs);
    static void pix(int n, const Point* ps, const Color* cs);
    static void drawPixel(double x, double y, const Color& c);
    static void drawPixel(const Point& p, const Color& c);
    static void drawPixel(int n, double* xs, double* ys, const Color& c);
    static void drawPixel(int n, double* xs, double* ys, const Color* cs);
    static void drawPixel(int n, const Point* ps, const Color* cs);

    // lines
    static void line(double x1, double y1, double x2, double y2, const Color& c);
    static void line(const Point& p1, const Point& p2, const Color& c);
    static void drawLine(double x1, double y1, double x2, double y2, const Color& c);
    static void drawLine(const Point& p1, const Point& p2, const Color& c);

    // rectangles
    static void rect(const Rectangle& r, const Color& c);
    static void rect(int n, const Rectangle* rs, const Color& c);
    static void rect(int n, const Rectangle* rs, const Color* cs);
    static void rect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs);
    static void fillRect(const Rectangle& r, const Color& c);
    static void fillRect(int n, const Rectangle* rs, const Color& c);
    static void fillRect(int n, const Rectangle* rs, const Color* cs);
    static void fillRect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs);

    // ovals and polygons
    static void oval(const Rectangle& r, const Color& c);
    static void fillOval(const Rectangle& r, const Color& c);
    static void polygon(const Point* ps, unsigned int n, const Color& c);
    static void drawPolygon(const Point* ps, unsigned int n, const Color& c);

    // copying
    static void copy(const Rectangle& source, const Rectangle& target, bool fillSource, const Color& c);

    // text
    static int msg(const char* text, double x, double y, Color c, int align, double maxWidth);
    static int msg(const std::string& text, double x, double y, Color c, int align, double maxWidth);
    static int showMessage(const char* text, double x, double y, Color c, int align, double maxWidth);
    static int showMessage(const std::string& text, double x, double y, Color c, int align, double maxWidth);
    static int message(const char* text, double x, double y, Color c);

    // progress bar
    static void progressbar(double ratio);
    static void progressbar(const Rectangle& r, Color fill, Color back);
    static void progressbar(double left, double top, double right, double bottom, Color fill, Color back);

    // images on screen
    static void drawImage(const Image& image);
    static void drawImage(const Image& image, double left, double top);
    static void to(Image& image, const Rectangle& source);

    // The default canvas; throws "NO CANVAS" when there is none. Stimuli
    // drawn without a canvas draw on it.
    static Canvas& canvas();
};

}  // namespace Fovix

#endif

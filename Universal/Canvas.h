#ifndef FOVIX_CANVAS_H
#define FOVIX_CANVAS_H

#include "Clock.h"
#include "Color.h"
#include "Drawable.h"
#include "Point.h"
#include "Rectangle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Fovix {

class APICanvasProperties;
class FrameLogStream;
class FrameTiming;
class Image;
class RunHeader;
class ShaderLayer;

// The drawing surface of an experiment: takes over the main display for the
// whole screen and presents frames in step with its refresh.
//
//   Canvas canvas(Canvas::FULLSCREEN);
//   canvas.watchFPS();
//   for (int frame = 0; frame < 600; ++frame) {
//       canvas.clear(Canvas::BACK);
//       canvas.rect(Rectangle(100, 100, 199, 199), Color::white);
//       canvas.flip(1);                  // on screen for exactly one refresh
//   }
//
// One unit is one screen pixel, (0, 0) is the top-left corner and y grows
// downwards; every coordinate is shifted by 0.375 pixel so that whole numbers
// hit pixels exactly. Drawing goes to the back buffer and appears at the next
// flip. The first canvas that completes its set-up becomes the default canvas
// behind Display.
//
// All operations run on the thread that created the canvas. Drawing, clearing
// and flipping need a canvas that owns the display (after set, before release).
//
// Frame timing. flip(n) holds each frame for n refreshes by the display's own
// vblank counter where there is one, and records what happened (lastFrame(),
// the frame log):
// - Linux, swaps locked to the retrace (a GPU driver with swap control): the X
//   server's Present events give the vblank count (MSC) and time (UST) of each
//   swap; a driver that sends none (DRI2, some proprietary drivers) leaves
//   counts and onsets estimated from time, as one line on standard error says
//   at take-over. Swap control that does not lock (vblank_mode=0) is detected
//   at take-over, said in one line, and paced as below.
// - Linux, no swap control (Xvfb, Xorg's dummy driver, software rendering):
//   flip waits for the vblanks of the Present extension itself; counts and
//   onsets are the server's.
// - Windows: no vblank counter is read. Swap interval 1 is requested where the
//   driver offers WGL_EXT_swap_control; counts and onsets are then estimated
//   from the performance counter around the swap. Where swaps still do not
//   wait for the retrace (as under wine), flip paces frames itself to the
//   refresh period on the performance counter (or the display's vblank wait)
//   and counts by that pacing; one line on standard error says so.
// Clock values (onsets, return times) are CLOCK_MONOTONIC nanoseconds on Linux
// and performance-counter ticks on Windows: subtract two and take at_msec().
class Canvas : public Drawable {
public:
    enum CanvasMode { FULLSCREEN = 0 };
    enum TargetSurface { SURFACE_1 = 1, BACK = 2, FRONT = 4 };
    // Thrown by value (not as an Exception) by set on a live canvas.
    enum Error { ALREADY_SET = 1 };

    // The public `center`: (width * 0.5, height * 0.5).
    class READ_ONLY_POINT_ {
    public:
        operator Point() const { return Point(x_, y_); }
        double x() const { return x_; }
        double y() const { return y_; }

    private:
        friend class Canvas;
        double x_ = 0;
        double y_ = 0;
    };

    // Frame counters as indicators show them (see flip).
    struct FPSStatusRecord {
        int requested = 0;        // refreshes asked for since checking began
        int failed = 0;           // refreshes dropped
        int elapsed = 0;          // refreshes that passed: failed + requested
        int lastFailedCount = 0;  // refreshes dropped on the last flip
        int failedFlips = 0;      // flips that dropped at least one refresh
    };

    // What happened to one flipped frame: see lastFrame() and the frame log.
    //
    //   canvas.flip(1);                                  // the stimulus
    //   const Clock onset = canvas.lastFrame().onset;
    //   ...                                              // later, a key press at keyTime:
    //   double reactionMs = (keyTime - onset).at_msec();
    //
    // Vblanks are numbered by the display's counter (on Linux the X server's
    // Present MSC) or, where there is none, by the canvas's own count of
    // refreshes. `source` says how `onset` was obtained.
    //
    // A frame the program keeps on screen on purpose while it waits (for a
    // response) stays beyond its count, and the flip that ends it counts those
    // refreshes in `missed` like any other. Ended with flipAfterHold, they are
    // also in `held`: the frame log and the timing report then tell the
    // planned hold from a missed deadline (missed - held refreshes).
    struct FrameRecord {
        enum Source { SERVER_STAMP = 0, ESTIMATE = 1 };
        static constexpr int label_size = 32;  // a label's bytes, with its final '\0'

        long long flip = 0;              // 1 for the first flip after set-up
        int requested = 0;               // n of flip(n)
        std::uint64_t targetVblank = 0;  // due at: the previous frame's vblank + its count
        std::uint64_t vblank = 0;        // the vblank at which it appeared
        int missed = 0;                  // vblank - targetVblank: refreshes the previous frame stayed too long
        Clock onset{0ULL};               // when it appeared: the time of that vblank
        Clock returned{0ULL};            // when flip returned
        Source source = ESTIMATE;        // SERVER_STAMP: onset is the display's own time stamp
        int held = 0;                    // of `missed`, the refreshes the previous frame was held on purpose
        char label[label_size] = {};     // the flip's label ("target"), "" without one
    };

    // ---- construction and set-up -------------------------------------------

    Canvas();  // owns no display until set is called
    explicit Canvas(CanvasMode mode);
    Canvas(int width, int height, int colorDepth, double refreshRate, CanvasMode mode);
    ~Canvas() override;  // release(); a default canvas also withdraws its registration

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Takes over the main display in its current mode. Throws ALREADY_SET on
    // a live canvas; a platform failure leaves the canvas without a display.
    void set(CanvasMode mode);
    // Switches the main display to the mode matching all four values exactly,
    // then takes it over; throws when the display offers no such mode.
    void set(int width, int height, int colorDepth, double refreshRate, CanvasMode mode);
    // Gives the display back; the canvas may be set again. Harmless twice.
    void release();

    // ---- clearing ------------------------------------------------------------

    void clear(Color c, TargetSurface s);
    void clear(TargetSurface s);  // clear(clearColor, s)
    void setClearColor(Color c);  // draws nothing

    // ---- presenting ----------------------------------------------------------

    // Shows what was drawn since the last flip and holds it for n refreshes;
    // the frame on screen is never replaced before its own count has passed.
    // n <= 0 throws "ARGUMENT ERROR"; a canvas without a display "NO DISPLAY".
    //
    // flip returns once the frame is on screen, just after its onset (the
    // vblank at which it appeared, lastFrame().onset): on Linux when the X
    // server's event for that vblank has arrived (measured on Xvfb: 0.2 to
    // 0.9 ms after the server's time stamp), on Windows when the swap
    // returned, which is then the onset's estimate. It does not wait for the
    // frame's n refreshes: they pass while the program draws the next frame,
    // whose flip waits for them. Take stimulus times from lastFrame().onset
    // rather than from a Clock read after flip.
    void flip(int n);
    void flipAndWait(int n);
    void displayFrameWithWait(int n);
    void displayFrame();  // flip(1)
    // Keeps the frame now on screen n - 1 refreshes longer, then flip(1);
    // n <= 0 throws "ARGUMENT ERROR".
    void flipAfter(int n);
    // flip(n), with a label for the frame log and the timing report: at most
    // 31 bytes, no control characters ("ARGUMENT ERROR" otherwise). Copied
    // into the frame's record; nothing is allocated.
    //
    //   canvas.flip(6, "target");                // the grating, six refreshes
    //   canvas.flip(2, "mask");
    void flip(int n, std::string_view label);
    // flip(n) ending a frame that the program held on purpose: the refreshes
    // the frame now on screen stayed beyond its count are recorded as held
    // (FrameRecord::held), not as a missed deadline. FPSStatus counts them as
    // flip does (see watchFPS for leaving a wait out of that count).
    //
    //   canvas.flip(1, "response");              // stays until the answer
    //   Keyboard::waitAny({Keyboard::F, Keyboard::J}, 2000, answer);
    //   canvas.flipAfterHold(30, "fixation");    // the next trial's fixation
    void flipAfterHold(int n);
    void flipAfterHold(int n, std::string_view label);
    // Frame counts are whole refreshes: these do not compile.
    void flip(double n, std::string_view label) = delete;
    void flipAfterHold(double n) = delete;
    void flipAfterHold(double n, std::string_view label) = delete;
    // Frame counts are whole refreshes: these always throw "Specification Error".
    void flip(double n);
    void flip(float n);
    void displayFrameWithWait(double n);

    // ---- frame checking ------------------------------------------------------

    // Starts counting dropped refreshes into FPSStatus. The first flip after it
    // only starts the count. A refresh is dropped when the frame on screen stays
    // longer than its count because the next frame came late, and also when the
    // program simply does not flip: time that passes without flips (a response
    // wait, a pause) counts as dropped refreshes at the next flip. So stop
    // counting around such waits:
    //
    //   canvas.ignoreFPS();
    //   while (!Input::get(Keyboard::space, Keyboard::pushed)) {}
    //   canvas.watchFPS();
    //
    // Called while already counting, it forgives the time before the call.
    void watchFPS();
    void enableFPSChecker();
    void ignoreFPS();  // stop counting
    void disableFPSChecker();
    void showFPS();  // draw the frame-rate indicator at every flip
    void enableDisplayingFPS();
    void hideFPS();
    void disableDisplayingFPS();
    // Zeroes the refreshes requested and dropped: FPSStatus.requested, .failed
    // and .elapsed. FPSStatus.lastFailedCount, FPSStatus.failedFlips and
    // lastFailedFrames() keep their values.
    void initFPS();
    int lastFailedFrames();  // refreshes dropped on the last judged flip

    // ---- frame records ---------------------------------------------------------

    // The record of the last flip (all zero before the first).
    const FrameRecord& lastFrame() const;

    // A log of every flip's record, for checking a run afterwards:
    //
    //   canvas.startFrameLog();                            // up to 36000 flips
    //   for (...) { ...; canvas.flip(1); }
    //   canvas.saveFrameLog("%USER_DOCUMENTS%frames%TIME_.tsv");
    //   canvas.saveTimingReport("%USER_DOCUMENTS%frames%TIME_.png");
    //
    // startFrameLog starts a new log with room for `capacity` flips, reserved
    // at once so that flipping never allocates; flips beyond it are not kept
    // (one line on standard error says so). capacity <= 0 throws "ARGUMENT
    // ERROR". The log outlives stopFrameLog, release and set.
    void startFrameLog(int capacity = 36000);
    // The same log, also streamed to a file while the program runs, so that
    // the timing evidence of a run that crashes or is killed is on the disk:
    //
    //   canvas.startFrameLog("%USER_DOCUMENTS%frames%TIME_.tsv");
    //   ... the experiment ...
    //   canvas.stopFrameLog();                             // the last records written
    //   canvas.saveTimingReport("%USER_DOCUMENTS%frames%TIME_.png");
    //
    // The file is created at once, as saveFrameLog writes it (a taken name
    // gets "_2", ...; frameLogFile() tells the name) with its header; then a
    // thread of the log's own appends the records of new flips every quarter
    // of a second, each batch synced to the disk (fsync) before the next, so
    // that a killed program (even by SIGKILL, or a power cut) loses at most
    // the flips of the last quarter second. A flip only stores its record in
    // the reserved log, as without the file: no allocation, no system call.
    // stopFrameLog, a new startFrameLog and the canvas's destruction write
    // what is left and close the file. A failed write is retried with the
    // next batch, and said once on standard error. Creating the file can
    // throw "FILE ACCESS ERROR" (see DataFile).
    void startFrameLog(const std::string& path, int capacity = 36000);
    void stopFrameLog();  // keeps what was logged; a streamed log gets its last records
    const std::vector<FrameRecord>& frameLog() const;
    // The file the log is (or was, after stopFrameLog) streamed to, tags
    // resolved and suffix added; "" for a log that is not streamed.
    const std::string& frameLogFile() const;
    // Writes the log as tab-separated text: header lines starting with '#'
    // (those of a data file: date, program, random seed, and the canvas's
    // screen, refresh rate, calibration, Fovix version, frame timing; R reads
    // past them with comment.char = "#", pandas with comment = "#"), a line
    // of column names, and one line per flip: flip, requested, target_vblank,
    // vblank, missed, onset_ms, returned_ms, interval_ms (between this onset
    // and the previous one), source ("stamp" or "estimate"), held and label.
    // Times are Clock::at_msec() of the Clock values. The path may carry tags
    // (File::decodePath); missing folders are made.
    //
    // The file is written beside its name first and takes the name only when
    // complete and synced, so a failed save (a full disk) leaves no part of a
    // file behind. A file that exists is never replaced: a taken name gets
    // "_2", "_3", ... before the extension, as a DataFile's does; savedFile()
    // tells the name used. "FILE ACCESS ERROR" with the step that failed and
    // the system's reason when it cannot be written.
    void saveFrameLog(const std::string& path) const;
    // Draws the log as a PNG (path tags and names as above; the name must end
    // in .png): above, how many deadlines were missed (refreshes missed beyond
    // the planned holds of flipAfterHold), how many frames were held on
    // purpose (both of the frames inside the log: not the one its first flip
    // replaced), how the onsets were taken, and for each label its flips, how
    // many refreshes its frames stayed on screen against how many were asked
    // for, and its missed deadlines; then the interval between successive
    // onsets for every flip, against lines at whole refresh periods, each flip
    // that missed a deadline marked red along the top and planned holds in
    // grey; and below, a histogram of the intervals (red where it holds a
    // flip that missed; held frames left out). Its text is set in DejaVu Sans
    // (or another installed sans-serif font).
    void saveTimingReport(const std::string& path) const;
    // The file the last saveFrameLog or saveTimingReport wrote (tags
    // resolved, suffix added); "" before the first.
    const std::string& savedFile() const;

    // ---- queries ---------------------------------------------------------------

    int getWidth() const;
    int getHeight() const;
    int getColorDepth() const;  // bits per pixel
    // Hz: the rate of the clock that paces the flips. Linux: the mode's
    // rate, or where the X server's Present vblank clock runs at another (a
    // virtual server, or a mode without a rate) that clock's, measured at
    // take-over and said in one line on standard error.
    double getRefreshRate() const;
    double getHcenter() const;  // width / 2 (integer halving) - 0.5
    double getVcenter() const;  // height / 2 (integer halving) - 0.5
    Point getCenter() const;    // (getHcenter(), getVcenter())

    // ---- physical settings and calibration -------------------------------------

    // Display size and viewing distance in one length unit, and the display's
    // pixels, for converting visual angle to pixels.
    void setPhysicalSettings(double physicalWidth, double physicalHeight, double viewingDistance,
                             int horizontalPixels, int verticalPixels);
    int horizontalArcdegToPixel(double deg);
    // The same conversion for stimuli, not truncated: pixels across that deg
    // degrees of visual angle take, centred on the line of sight. Before
    // setPhysicalSettings (or with settings that give no finite size) it
    // throws "ARGUMENT ERROR".
    //
    //   canvas.setPhysicalSettings(40, 30, 57, 1024, 768);
    //   canvas.arcdegToPixels(1);     // 25.47...
    double arcdegToPixels(double deg) const;
    int varticalArcdegToPixel(double deg);
    int getDisplayHorizontalPixelNumber();
    int getDisplayVerticalPixelNumber();

    // Load the display's hardware gamma transfer; nothing on a canvas without
    // a display. A display that refuses throws (Color then calibrates in software).
    void setGammaValue(double r, double g, double b);
    void setGammaTable(const std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& b);

    // ---- drawing primitives (each under two names) -----------------------------

    void pix(double x, double y, const Color& c) const;
    void pix(const Point& p, const Color& c) const;
    void pix(int n, double* xs, double* ys, const Color& c) const;
    void pix(int n, double* xs, double* ys, const Color* cs) const;
    void pix(int n, const Point* ps, const Color* cs) const;
    void drawPixel(double x, double y, const Color& c) const;
    void drawPixel(const Point& p, const Color& c) const;
    void drawPixel(int n, double* xs, double* ys, const Color& c) const;
    void drawPixel(int n, double* xs, double* ys, const Color* cs) const;
    void drawPixel(int n, const Point* ps, const Color* cs) const;

    void line(double x1, double y1, double x2, double y2, const Color& c) const;
    void line(const Point& p1, const Point& p2, const Color& c) const;
    void drawLine(double x1, double y1, double x2, double y2, const Color& c) const;
    void drawLine(const Point& p1, const Point& p2, const Color& c) const;

    // Rectangles are inclusive on all four edges: (0, 0)-(9, 9) is 10 x 10 pixels.
    void rect(const Rectangle& r, const Color& c) const;
    void rect(int n, const Rectangle* rs, const Color& c) const;
    void rect(int n, const Rectangle* rs, const Color* cs) const;
    void rect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) const;
    void fillRect(const Rectangle& r, const Color& c) const;
    void fillRect(int n, const Rectangle* rs, const Color& c) const;
    void fillRect(int n, const Rectangle* rs, const Color* cs) const;
    void fillRect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) const;

    // The ellipse inscribed in r.
    void oval(const Rectangle& r, const Color& c) const;
    void fillOval(const Rectangle& r, const Color& c) const;

    // A filled polygon with corners ps[0] ... ps[n - 1].
    void polygon(const Point* ps, unsigned int n, const Color& c) const;
    void drawPolygon(const Point* ps, unsigned int n, const Color& c) const;

    // Copies the source area of the back buffer to the position of target
    // (its size is not used); then fills the source with c if fillSource.
    void copy(const Rectangle& source, const Rectangle& target, bool fillSource, const Color& c);

    // ---- images ------------------------------------------------------------------

    // Draws the image at the top-left corner of its targetArea.
    void drawImage(const Image& image) const;
    // Draws the image with its top-left pixel at (left, top). A plain image is
    // copied pixel for pixel (RGBA blended by its alpha), ignoring the
    // model-view matrix; a quickened one is one textured quad of its
    // targetArea's size under the current model-view matrix.
    void drawImage(const Image& image, double left, double top) const;
    // Reads the back buffer inside source into image (an empty image becomes
    // source's size, RGB, UBYTE). When the sizes differ, the part of source of
    // the smaller width and height, centred on source, lands centred in the
    // image; the image's other pixels stay as they were.
    void to(Image& image, const Rectangle& source) const;

    // ---- text and indicators ----------------------------------------------------

    // Draws text with the minimum font, wrapping lines at maxWidth pixels
    // (<= 0: a default from the canvas edge); returns the number of lines.
    // align: 0 left from x, 1 centred on x, 2 right to x. y is the bottom of
    // the first line; each further line is 10 pixels lower. Text is 7-bit.
    int msg(const char* text, double x, double y, Color c, int align, double maxWidth) const;
    int msg(const std::string& text, double x, double y, Color c, int align, double maxWidth) const;
    int showMessage(const char* text, double x, double y, Color c, int align, double maxWidth) const;
    int showMessage(const std::string& text, double x, double y, Color c, int align, double maxWidth) const;
    int message(const char* text, double x, double y, Color c) const;  // msg(text, x, y, c, 0, -1)

    // Draws s with the seven-segment LCD font, 12 pixels per character, y the
    // row of the bottom segment; fromLeft: the first cell starts at x,
    // otherwise the last cell ends at x.
    void var_(std::string s, double x, double y, Color c, bool fromLeft) const;
    // Writes v as a default text stream does, then var_. For int and double.
    template <typename T>
    void var(T v, double x, double y, Color c, bool fromLeft) const;

    // The frame-rate indicator at the top-right corner (drawn by flip while shown).
    void displayFPS() const;
    // Draws the progress bar straight onto the visible buffer.
    void progressbar(double ratio) const;
    // Sets the bar's place and colours; draws nothing.
    void progressbar(const Rectangle& r, Color fill, Color back);
    void progressbar(double left, double top, double right, double bottom, Color fill, Color back);

    // Build the fonts' and ovals' display lists; run by set-up in this order:
    // setfontLCD, setfontMinimum, setFillOvalPrimitives.
    void setfontLCD();
    void setfontMinimum();
    void setFillOvalPrimitives();

    static int font_minimum_height;  // 8: the minimum font's glyphs use 7 rows
    static int font_LCD_height;      // 19 once the LCD font is built

    // ---- public values -------------------------------------------------------------

    FPSStatusRecord FPSStatus;
    double RefreshRate = 0;  // copy of the refresh rate
    READ_ONLY_POINT_ center;

private:
    friend class RunHeader;    // the display's description in file headers
    friend class ShaderLayer;  // the canvas's shader programs (Platform/Common/ShaderLayer.h)

    void adopt(std::unique_ptr<APICanvasProperties> instance);
    void present(int n, std::string_view label, bool endsHold);
    void endFrameLogStream();
    void withdrawRegistration();
    void useContext() const;  // this canvas's GL context current
    void initializeProperties();
    void resetCounters();
    void setGraphicsState();
    void publishFrameCounts();
    void requirePositiveFrameCount(int n) const;
    [[noreturn]] void refuseFractionalFrames() const;
    int arcdegToPixel(double deg, int pixels, double physicalSize) const;

    Color clearColor;
    double physicalWidth = 0;
    double physicalHeight = 0;
    double viewingDistance = 0;
    int horizontalPixels = 0;
    int verticalPixels = 0;
    bool hasInstance = false;
    int width = 0;
    int height = 0;
    int colorDepth = 0;
    double refreshRate = 0;
    bool showingFPS = false;
    double lastFrameInterval = 0;  // ms between the returns of the last two flips
    double refreshInterval = 0;
    Rectangle area;
    Rectangle barRect;
    Color barColor;
    Color barBackColor;
    std::unique_ptr<APICanvasProperties> api;
    std::unique_ptr<FrameTiming> timing;        // the flip rules, the checker and the frame log
    std::unique_ptr<FrameLogStream> logStream;  // the frame log's file while it is streamed
    std::string logFile;
    mutable std::string lastSaved;
    mutable std::unique_ptr<ShaderLayer> shaders;  // made at the first stimulus; released with the display
};

// Display-list names of the four filled unit discs, one per oval size class.
extern unsigned int fillOvalPrimitives[4];
// Display-list names of the two fonts' glyphs, one per character code 0-127.
extern unsigned int font_minimum[128];
extern unsigned int font_LCD[128];
// Advance width of each minimum-font glyph, before the one-pixel gap.
extern int font_minimum_proportion[128];

}  // namespace Fovix

#endif

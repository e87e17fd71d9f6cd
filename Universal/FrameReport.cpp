// The frame log written out: as tab-separated text, streamed or saved, and as
// a picture, the timing report.
#include "Canvas.h"
#include "Exception.h"
#include "File.h"
#include "Font.h"
#include "Image.h"
#include "Internal/Fonts.h"
#include "Internal/FrameLogStream.h"
#include "Internal/FrameTiming.h"
#include "Internal/ImageFormats.h"
#include "Internal/NewFiles.h"
#include "Internal/RunHeader.h"
#include "SyncedFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Fovix {

namespace {

using Record = Canvas::FrameRecord;

const int report_width = 1000;
const int report_height = 660;  // without label lines; each adds line_step
const int line_step = 20;
// Labels past the twelfth collapse into one "... and N labels more" line, so at most 13 label
// lines push the plots down.
const std::size_t most_label_lines = 12;

const Color paper(1, 1, 1, 1);
const Color ink(0, 0, 0, 1);
const Color rule(0.75, 0.75, 0.75, 1);
const Color onTime(0.1, 0.3, 0.85, 1);
const Color late(0.9, 0.1, 0.1, 1);
const Color heldColor(0.55, 0.55, 0.55, 1);

// Fills the pixels from (x0, y0) to (x1, y1), both included, that lie in the image.
void fill(Image& image, int x0, int y0, int x1, int y1, const Color& c) {
    // Clamps the rectangle to the image; a rectangle with x0 > x1 or y0 > y1 draws nothing.
    const int width = static_cast<int>(image.getWidth()), height = static_cast<int>(image.getHeight());
    for (int y = std::max(0, y0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(0, x0); x <= std::min(x1, width - 1); ++x)
            image.pix(x, y, c);
}

// The report's text: set in an installed sans-serif font where there is one,
// otherwise in the minimum font, each of its pixels drawn 2 x 2. Positions
// are of a line's top (the top of its capitals) and of its left, centre or
// right end.
class Lettering {
public:
    // Tries the fonts in order and keeps the first that constructs; if none does, `font` stays
    // null and the bitmap fallback is used. `capital` becomes the height of "H" above its
    // baseline, so draw() can turn a line's top into a baseline.
    Lettering() {
        for (const char* name : {"DejaVu Sans", "Liberation Sans", "Arial", "Tahoma", "Segoe UI", "Noto Sans"}) {
            try {
                font = std::make_unique<Font>(name, 13);
                capital = -static_cast<int>(font->bounds("H", 0, 0).top);
                return;
            } catch (const Exception&) {
            }
        }
    }

    // Fallback width is (advance + 1) * 2 per character, trailing gap included: a character of
    // advance 5 adds 12 pixels. Characters at or above 128 are measured as '?'. With a font, a
    // string of only spaces measures 0.
    int width(const std::string& s) const {
        if (!font) {
            int width = 0;
            for (unsigned char ch : s)
                width += (font_minimum_proportion[ch < 128 ? ch : '?'] + 1) * 2;
            return width;
        }
        const Rectangle box = font->bounds(s, 0, 0);
        return s.find_first_not_of(' ') == std::string::npos ? 0 : static_cast<int>(box.right - box.left + 1);
    }

    // align: Font::LEFT, CENTER or RIGHT.
    void draw(Image& image, const std::string& s, int x, int top, const Color& c, int align = Font::LEFT) const {
        if (font) {
            try {
                font->draw(image, s, x, top + capital, c, align);
                return;
            } catch (const Exception&) {  // not UTF-8 (a label cut inside a character): drawn as ASCII
            }
            // Bytes at or above 128 become '?', so the second draw gets plain ASCII.
            std::string ascii = s;
            for (char& ch : ascii)
                ch = static_cast<unsigned char>(ch) < 128 ? ch : '?';
            font->draw(image, ascii, x, top + capital, c, align);
            return;
        }
        // Bitmap text is shifted left by its whole width for RIGHT and half of it for CENTER, then
        // drawn from the left.
        x -= align == Font::RIGHT ? width(s) : align == Font::CENTER ? width(s) / 2 : 0;
        for (unsigned char ch : s) {
            const int code = ch < 128 ? ch : '?';
            const int advance = font_minimum_proportion[code];
            // Each glyph row is a bit mask with 0x80 as the leftmost column; each set bit becomes
            // a 2 x 2 block.
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < advance; ++column)
                    if (font_minimum_GEN[code][row] & (0x80 >> column))
                        fill(image, x + column * 2, top + row * 2, x + column * 2 + 1, top + row * 2 + 1, c);
            x += (advance + 1) * 2;
        }
    }

private:
    std::unique_ptr<Font> font;
    int capital = 10;  // baseline below a line's top
};

// "1 flip", "2 flips".
std::string counted(long long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "6" or "5-9".
std::string range(int low, int high) {
    return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
}

// Maps values to rows linearly, `low` at `bottom` and `high` at `top`, with values outside clamped
// to the panel's edge.
struct Panel {
    int left, top, right, bottom;
    double low, high;  // the values at the bottom and the top
    int y(double value) const {
        // Example: low 0, high 10, top 76, bottom 400; value 5 gives share 0.5 and row 400 - 162 =
        // 238, and value 20 clamps to row 76.
        const double share = (value - low) / (high - low);
        return bottom - static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * (bottom - top)));
    }
};

// Draws only the left and bottom axes.
void frame(Image& image, const Panel& p) {
    image.line(p.left, p.top, p.left, p.bottom, ink);
    image.line(p.left, p.bottom, p.right, p.bottom, ink);
}

// Refreshes of record i's `missed` beyond its planned hold: a missed deadline.
int missedDeadline(const Record& r) { return std::max(0, r.missed - std::max(0, r.held)); }

// What the frames of one label did: each frame's refreshes on screen (from its
// vblank to the next frame's) against those asked for (its count, plus what
// flipAfter added), and the flip that replaced it.
struct LabelTally {
    std::string label;
    int flips = 0;
    int followed = 0;  // frames with a next frame in the log
    // Ranges over followed frames only; the first followed frame sets both ends.
    int shownLow = 0, shownHigh = 0, askedLow = 0, askedHigh = 0;
    // Frames whose replacing flip was held on purpose.
    int held = 0;
    int missedFlips = 0;
    long long missedRefreshes = 0;

    // A record's missed and held fields describe the frame shown before it, so they are charged to
    // `r` through `next`. Example: r.vblank 100, next->vblank 103, next->targetVblank 102 gives
    // shown 3 and asked 2.
    void add(const Record& r, const Record* next) {
        ++flips;
        if (!next)
            return;
        const int shown = static_cast<int>(next->vblank - r.vblank);
        const int asked = static_cast<int>(next->targetVblank - r.vblank);
        shownLow = followed ? std::min(shownLow, shown) : shown;
        shownHigh = followed ? std::max(shownHigh, shown) : shown;
        askedLow = followed ? std::min(askedLow, asked) : asked;
        askedHigh = followed ? std::max(askedHigh, asked) : asked;
        ++followed;
        held += next->held > 0;
        missedFlips += missedDeadline(*next) > 0;
        missedRefreshes += missedDeadline(*next);
    }

    // " each" is added only when both ranges are single values. The refresh count is added only
    // when some deadline was missed by more than one refresh.
    std::string line() const {
        std::string text = label + ": " + counted(flips, "flip", "flips");
        if (followed > 0) {
            text += ", on screen " + range(shownLow, shownHigh) + " refreshes";
            text += shownLow == shownHigh && askedLow == askedHigh ? " each" : "";
            text += " (asked " + range(askedLow, askedHigh) + ")";
        }
        if (held > 0)
            text += ", " + std::to_string(held) + " held on purpose";
        text += "; " + counted(missedFlips, "missed deadline", "missed deadlines");
        if (missedRefreshes > missedFlips)
            text += " (" + counted(missedRefreshes, "refresh", "refreshes") + ")";
        return text;
    }
};

}  // namespace

// Tallies labels in order of first appearance with a linear search, so each distinct label costs a
// scan of those seen so far. Two lines come back when no record has a label, more otherwise.
std::vector<std::string> timingReportLines(const std::vector<Record>& records, double refreshRate) {
    long long missedRefreshes = 0, heldRefreshes = 0;
    int missedFlips = 0, heldFrames = 0, stamped = 0;
    std::vector<LabelTally> labels;
    bool labelled = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // The first record's missed and held refreshes are of a frame shown before the log began.
        if (i > 0) {
            missedRefreshes += missedDeadline(r);
            missedFlips += missedDeadline(r) > 0;
            heldRefreshes += std::max(0, r.held);
            heldFrames += r.held > 0;
        }
        stamped += r.source == Record::SERVER_STAMP;
        // One non-empty label is enough to add the per-label lines; unlabelled records then tally
        // as "(no label)".
        labelled = labelled || r.label[0] != '\0';
        const std::string label = r.label[0] ? r.label : "(no label)";
        auto tally = std::find_if(labels.begin(), labels.end(),
                                  [&](const LabelTally& t) { return t.label == label; });
        if (tally == labels.end())
            tally = labels.insert(labels.end(), LabelTally{label});
        // The last record has no next, so it counts as a flip but adds no ranges.
        tally->add(r, i + 1 < records.size() ? &records[i + 1] : nullptr);
    }

    // The flip count includes the first record, but its missed refreshes are not counted.
    std::string headline = "Frame timing: " + counted(static_cast<long long>(records.size()), "flip", "flips") +
                           " at " + fixedDecimals(refreshRate, 2) +
                           " Hz: " + counted(missedFlips, "missed deadline", "missed deadlines");
    if (missedRefreshes > missedFlips)
        headline += " (" + counted(missedRefreshes, "refresh", "refreshes") + ")";
    if (heldFrames > 0)
        headline += "; " + counted(heldFrames, "frame", "frames") + " held on purpose (" +
                    counted(heldRefreshes, "refresh", "refreshes") + " beyond their counts)";
    std::vector<std::string> lines{
        headline, "onsets: " + std::to_string(stamped) + " server stamps, " +
                      std::to_string(records.size() - static_cast<std::size_t>(stamped)) + " estimates"};
    if (!labelled)
        return lines;
    // The twelve labels seen first get their own lines; the rest are only counted.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i == most_label_lines) {
            lines.push_back("... and " + counted(static_cast<long long>(labels.size() - i), "label", "labels") +
                            " more");
            break;
        }
        lines.push_back(labels[i].line());
    }
    return lines;
}

Image timingReport(const std::vector<Record>& records, double refreshRate) {
    const std::vector<std::string> lines = timingReportLines(records, refreshRate);
    // timingReportLines always returns at least two lines, so the shift is never negative.
    // Example: three labels give five lines, a shift of 60 and an image 720 high.
    const int shift = static_cast<int>(lines.size() - 2) * line_step;  // the label lines push the plots down
    Image image(report_width, report_height + shift, Image::RGB, Image::UBYTE);
    image.clear(paper);
    const Lettering text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text.draw(image, lines[i], 20, 8 + static_cast<int>(i) * line_step, ink);

    // Refresh period in milliseconds, e.g. 16.667 at 60 Hz.
    const double period = 1000.0 / refreshRate;
    std::vector<double> intervals;
    // intervals[i] lies between records i and i + 1, so it belongs to records[i + 1].
    for (std::size_t i = 1; i < records.size(); ++i)
        intervals.push_back((records[i].onset - records[i - 1].onset).at_msec());

    // Intervals between onsets, flip by flip, against whole refresh periods.
    double longest = 3.5 * period;
    // Held frames do not stretch the scale.
    for (std::size_t i = 0; i < intervals.size(); ++i)
        if (records[i + 1].held <= 0)
            longest = std::max(longest, intervals[i]);
    // The scale spans at least 3.5 and at most 12.5 periods. At 60 Hz it starts at 58.3 ms, a 100
    // ms interval raises it to 100, and a 300 ms one is capped at 208.3.
    longest = std::min(longest, 12.5 * period);
    const Panel flips{80, 76 + shift, report_width - 20, 400 + shift, 0, longest * 1.05};
    // Grid lines rise as k grows; a label is drawn only if its row is at least 12 pixels above the
    // top of the last label drawn.
    int labelTop = flips.bottom + 1;  // no two labels of an axis overlap
    for (int k = 1; k * period <= flips.high; ++k) {
        const int y = flips.y(k * period);
        image.line(flips.left, y, flips.right, y, rule);
        if (y + 12 < labelTop) {
            text.draw(image, fixedDecimals(k * period, 1), flips.left - 8, y - 5, ink, Font::RIGHT);
            labelTop = y - 5;
        }
    }
    frame(image, flips);
    text.draw(image, "interval between onsets, ms (lines: whole refreshes)", flips.left, flips.top - 22, ink);
    // Spreads the flips over the panel's width less 4 pixels; a single flip gets 1 pixel per flip.
    const double perFlip = records.size() > 1 ? static_cast<double>(flips.right - flips.left - 4) /
                                                    static_cast<double>(records.size() - 1)
                                              : 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int x = flips.left + 2 + static_cast<int>(std::lround(static_cast<double>(i) * perFlip));
        const bool missed = i > 0 && missedDeadline(records[i]) > 0;
        // The red tick above the panel marks a missed deadline even when its dot is off the scale.
        if (missed)
            fill(image, x - 1, flips.top - 5, x + 1, flips.top - 1, late);
        if (i == 0)
            continue;  // no interval before the first onset
        // Red takes precedence over grey.
        const Color& dot = missed ? late : records[i].held > 0 ? heldColor : onTime;
        const double interval = intervals[i - 1];
        const int y = flips.y(interval);
        fill(image, x - 1, y - 1, x + 1, y + 1, dot);
        // Panel::y has already clamped the dot to the top edge.
        if (interval > flips.high) {  // off the scale: an arrow head at the top
            image.line(x - 3, flips.top + 3, x, flips.top, dot);
            image.line(x, flips.top, x + 3, flips.top + 3, dot);
        }
    }
    const std::string flipAxis = records.empty() ? std::string("no flips")
                                                 : "flip " + std::to_string(records.front().flip) + " - " +
                                                       std::to_string(records.back().flip) +
                                                       "; red: missed deadline; grey: held on purpose";
    text.draw(image, flipAxis, flips.right, flips.bottom + 6, ink, Font::RIGHT);

    // The histogram of the intervals, in 0.25 ms bins, heights on a log scale;
    // a bin that holds the interval of a flip that missed a deadline is red.
    // Frames held on purpose are left out.
    const double bin = 0.25;
    // Only the edges of this panel are used, not its values.
    const Panel histogram{80, 460 + shift, report_width - 20, report_height + shift - 40, 0, 1};
    // Bins cover 0 up to the top of the flip plot: at 60 Hz with the least scale that is 61.25 ms
    // and 245 bins.
    const int bins = static_cast<int>(std::ceil(flips.high / bin));
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);
    std::vector<bool> lateBins(static_cast<std::size_t>(bins), false);
    int shown = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (records[i + 1].held > 0)
            continue;
        // Intervals past the scale land in the last bin.
        const auto b = static_cast<std::size_t>(std::clamp(static_cast<int>(intervals[i] / bin), 0, bins - 1));
        ++counts[b];
        ++shown;
        if (missedDeadline(records[i + 1]) > 0)
            lateBins[b] = true;
    }
    const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // Example: 900 pixels over 245 bins is about 3.67 pixels a column.
    const double columnWidth = static_cast<double>(histogram.right - histogram.left) / bins;
    // Starts far to the left, so the first label always fits.
    int labelRight = histogram.left - 1000;
    for (int k = 1; k * period <= flips.high; ++k) {
        // The grid line for k periods sits at k * period / bin columns from the left edge.
        const int x = histogram.left + static_cast<int>(std::lround(k * period / bin * columnWidth));
        image.line(x, histogram.top, x, histogram.bottom, rule);
        const std::string label = fixedDecimals(k * period, 1);
        // A label is skipped when its left end would come within 8 pixels of the previous label's
        // right end.
        if (x - text.width(label) / 2 > labelRight + 8) {
            text.draw(image, label, x, histogram.bottom + 6, ink, Font::CENTER);
            labelRight = x + text.width(label) / 2;
        }
    }
    for (int b = 0; b < bins; ++b) {
        if (counts[static_cast<std::size_t>(b)] == 0)
            continue;
        // Log scale, with the tallest bin at full height: a count of 1 beside a tallest of 99 gets
        // log10(2) / log10(100), about 0.15 of it.
        const double share = std::log10(1.0 + counts[static_cast<std::size_t>(b)]) / std::log10(1.0 + most);
        const int x0 = histogram.left + 1 + static_cast<int>(b * columnWidth);
        // A column narrower than a pixel is still drawn one pixel wide.
        const int x1 = std::max(x0, histogram.left + static_cast<int>((b + 1) * columnWidth) - 1);
        const int y = histogram.bottom - 1 -
                      static_cast<int>(std::lround(share * (histogram.bottom - histogram.top - 1)));
        fill(image, x0, y, x1, histogram.bottom - 1, lateBins[static_cast<std::size_t>(b)] ? late : onTime);
    }
    frame(image, histogram);
    std::string caption = "intervals, ms: " + std::to_string(shown) + " in 0.25 ms bins (log scale, tallest " +
                          std::to_string(most) + ")";
    // The caption counts held frames, which have no bins.
    if (static_cast<std::size_t>(shown) < intervals.size())
        caption += "; " + counted(static_cast<long long>(intervals.size()) - shown, "held frame", "held frames") +
                   " left out";
    text.draw(image, caption, histogram.left, histogram.top - 22, ink);
    return image;
}

// ---- Canvas ----------------------------------------------------------------------------

const Canvas::FrameRecord& Canvas::lastFrame() const { return timing->last(); }

// Keeps the log in memory only: any stream is finished first and the log file name cleared, then
// the log restarts empty with room for `capacity` records.
void Canvas::startFrameLog(int capacity) {
    if (capacity <= 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "frame log capacity must be more than zero.");
    endFrameLogStream();
    logFile.clear();
    try {
        timing->startLog(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        throw Exception(typeid(*this), "Memory Error", "Failed to allocate the frame log.");
    }
}

// Capacity is checked before a file is created, so a bad capacity leaves no file behind. The
// in-memory log restarts before the stream is built, so the stream writes every record from the
// first. `logFile` is set only once the stream's constructor has written the header without
// throwing.
void Canvas::startFrameLog(const std::string& path, int capacity) {
    if (capacity <= 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "frame log capacity must be more than zero.");
    endFrameLogStream();
    std::string used;
    auto file = NewFiles::create(File::decodePath(path), typeid(*this), "frame log", used);
    startFrameLog(capacity);
    logStream = std::make_unique<FrameLogStream>(*timing, std::move(file), used,
                                                 RunHeader::text("Fovix frame log", RunHeader::lines(this)) +
                                                     frameLogColumnLine());
    logFile = used;
}

// Logging stops first, so the stream's final batch holds every record kept.
void Canvas::stopFrameLog() {
    timing->stopLog();
    endFrameLogStream();
}

// finish() writes the final batch and joins the writer thread before the stream is dropped.
void Canvas::endFrameLogStream() {
    if (logStream)
        logStream->finish();
    logStream.reset();
}

const std::vector<Canvas::FrameRecord>& Canvas::frameLog() const { return timing->log(); }

const std::string& Canvas::frameLogFile() const { return logFile; }

const std::string& Canvas::savedFile() const { return lastSaved; }

// Writes the run header, the column line and every kept record at once, independent of any stream.
void Canvas::saveFrameLog(const std::string& path) const {
    const std::string text = RunHeader::text("Fovix frame log", RunHeader::lines(this)) +
                             frameLogText(timing->log());
    lastSaved = NewFiles::save(File::decodePath(path), text, typeid(*this), "frame log");
}

// Only paths ending in ".png", with that exact case, are accepted, before any drawing is done; the
// refresh rate comes from the period in milliseconds.
void Canvas::saveTimingReport(const std::string& path) const {
    const std::string file = File::decodePath(path);
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.compare(dot, std::string::npos, ".png") != 0)
        throw Exception(typeid(Image), "File Type Error", "Specified image type is not supported.");
    // The report's colours are levels, drawn and written without calibration.
    Image report = timingReport(timing->log(), 1000.0 / timing->refreshPeriod());
    IMAGE_FORMATS::PNG_BRIDGE png;
    lastSaved = NewFiles::save(file, png.encode(&report), typeid(*this), "timing report");
}

}  // namespace Fovix

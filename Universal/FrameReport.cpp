// The frame log written out: as tab-separated text, and as a picture.
#include "Canvas.h"
#include "Exception.h"
#include "File.h"
#include "Image.h"
#include "Internal/Fonts.h"
#include "Internal/FrameTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace Fovix {

namespace {

const int report_width = 1000;
const int report_height = 660;

const Color paper(1, 1, 1, 1);
const Color ink(0, 0, 0, 1);
const Color rule(0.75, 0.75, 0.75, 1);
const Color onTime(0.1, 0.3, 0.85, 1);
const Color late(0.9, 0.1, 0.1, 1);

// Fills the pixels from (x0, y0) to (x1, y1), both included, that lie in the image.
void fill(Image& image, int x0, int y0, int x1, int y1, const Color& c) {
    const int width = static_cast<int>(image.getWidth()), height = static_cast<int>(image.getHeight());
    for (int y = std::max(0, y0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(0, x0); x <= std::min(x1, width - 1); ++x)
            image.pix(x, y, c);
}

// Text with the minimum font, each glyph pixel drawn as a scale x scale square;
// (x, y) is the top-left corner of the first glyph.
void text(Image& image, const std::string& s, int x, int y, const Color& c, int scale = 2) {
    for (unsigned char ch : s) {
        const int code = ch < 128 ? ch : '?';
        const int advance = font_minimum_proportion[code];
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < advance; ++column)
                if (font_minimum_GEN[code][row] & (0x80 >> column))
                    fill(image, x + column * scale, y + row * scale, x + (column + 1) * scale - 1,
                         y + (row + 1) * scale - 1, c);
        x += (advance + 1) * scale;
    }
}

int textWidth(const std::string& s, int scale = 2) {
    int width = 0;
    for (unsigned char ch : s)
        width += (font_minimum_proportion[ch < 128 ? ch : '?'] + 1) * scale;
    return width;
}

std::string number(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

struct Panel {
    int left, top, right, bottom;
    double low, high;  // the values at the bottom and the top
    int y(double value) const {
        const double share = (value - low) / (high - low);
        return bottom - static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * (bottom - top)));
    }
};

void frame(Image& image, const Panel& p) {
    image.line(p.left, p.top, p.left, p.bottom, ink);
    image.line(p.left, p.bottom, p.right, p.bottom, ink);
}

}  // namespace

Image timingReport(const std::vector<Canvas::FrameRecord>& records, double refreshRate) {
    Image image(report_width, report_height, Image::RGB, Image::UBYTE);
    image.clear(paper);
    const double period = 1000.0 / refreshRate;

    std::vector<double> intervals;
    int missed = 0, lateFlips = 0, stamped = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            intervals.push_back((records[i].onset - records[i - 1].onset).at_msec());
        missed += std::max(0, records[i].missed);
        lateFlips += records[i].missed > 0;
        stamped += records[i].source == Canvas::FrameRecord::SERVER_STAMP;
    }
    text(image,
         "Frame timing: " + std::to_string(records.size()) + " flips at " + number(refreshRate, 2) + " Hz; " +
             std::to_string(missed) + " refreshes missed in " + std::to_string(lateFlips) + " flips",
         20, 8, ink);
    text(image,
         "onsets: " + std::to_string(stamped) + " server stamps, " +
             std::to_string(records.size() - static_cast<std::size_t>(stamped)) + " estimates",
         20, 28, ink);

    // Intervals between onsets, flip by flip, against whole refresh periods.
    double longest = 3.5 * period;
    for (double interval : intervals)
        longest = std::max(longest, interval);
    longest = std::min(longest, 12.5 * period);
    const Panel flips{80, 76, report_width - 20, 400, 0, longest * 1.05};
    for (int k = 1; k * period <= flips.high; ++k) {
        const int y = flips.y(k * period);
        image.line(flips.left, y, flips.right, y, rule);
        const std::string label = number(k * period, 1);
        text(image, label, flips.left - 8 - textWidth(label), y - 7, ink);
    }
    frame(image, flips);
    text(image, "interval between onsets, ms (lines: whole refreshes)", flips.left, flips.top - 22, ink);
    const double perFlip = records.size() > 1 ? static_cast<double>(flips.right - flips.left - 4) /
                                                    static_cast<double>(records.size() - 1)
                                              : 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int x = flips.left + 2 + static_cast<int>(std::lround(static_cast<double>(i) * perFlip));
        const bool wasLate = records[i].missed > 0;
        if (wasLate)
            fill(image, x - 1, flips.top - 5, x + 1, flips.top - 1, late);
        if (i == 0)
            continue;  // no interval before the first onset
        const double interval = intervals[i - 1];
        const int y = flips.y(interval);
        fill(image, x - 1, y - 1, x + 1, y + 1, wasLate ? late : onTime);
        if (interval > flips.high) {  // off the scale: an arrow head at the top
            image.line(x - 3, flips.top + 3, x, flips.top, late);
            image.line(x, flips.top, x + 3, flips.top + 3, late);
        }
    }
    const std::string flipAxis = records.empty()
                                     ? std::string("no flips")
                                     : "flip " + std::to_string(records.front().flip) + " - " +
                                           std::to_string(records.back().flip) + "; red: missed refreshes";
    text(image, flipAxis, flips.right - textWidth(flipAxis), flips.bottom + 6, ink);

    // The histogram of the intervals, in 0.25 ms bins, heights on a log scale;
    // a bin that holds the interval of a flip that missed refreshes is red.
    const double bin = 0.25;
    const Panel histogram{80, 460, report_width - 20, report_height - 40, 0, 1};
    const int bins = static_cast<int>(std::ceil(flips.high / bin));
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);
    std::vector<bool> lateBins(static_cast<std::size_t>(bins), false);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const auto b = static_cast<std::size_t>(std::clamp(static_cast<int>(intervals[i] / bin), 0, bins - 1));
        ++counts[b];
        if (records[i + 1].missed > 0)
            lateBins[b] = true;
    }
    const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    const double columnWidth = static_cast<double>(histogram.right - histogram.left) / bins;
    for (int k = 1; k * period <= flips.high; ++k) {
        const int x = histogram.left + static_cast<int>(std::lround(k * period / bin * columnWidth));
        image.line(x, histogram.top, x, histogram.bottom, rule);
        text(image, number(k * period, 1), x - textWidth(number(k * period, 1)) / 2, histogram.bottom + 6, ink);
    }
    for (int b = 0; b < bins; ++b) {
        if (counts[static_cast<std::size_t>(b)] == 0)
            continue;
        const double share = std::log10(1.0 + counts[static_cast<std::size_t>(b)]) / std::log10(1.0 + most);
        const int x0 = histogram.left + 1 + static_cast<int>(b * columnWidth);
        const int x1 = std::max(x0, histogram.left + static_cast<int>((b + 1) * columnWidth) - 1);
        const int y = histogram.bottom - 1 -
                      static_cast<int>(std::lround(share * (histogram.bottom - histogram.top - 1)));
        fill(image, x0, y, x1, histogram.bottom - 1, lateBins[static_cast<std::size_t>(b)] ? late : onTime);
    }
    frame(image, histogram);
    text(image,
         "intervals, ms: " + std::to_string(intervals.size()) + " in 0.25 ms bins (log scale, tallest " +
             std::to_string(most) + ")",
         histogram.left, histogram.top - 22, ink);
    return image;
}

// ---- Canvas ----------------------------------------------------------------------------

const Canvas::FrameRecord& Canvas::lastFrame() const { return timing->last(); }

void Canvas::startFrameLog(int capacity) {
    if (capacity <= 0)
        throw Exception(typeid(*this), "ARGUMENT ERROR", "frame log capacity must be more than zero.");
    try {
        timing->startLog(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        throw Exception(typeid(*this), "Memory Error", "Failed to allocate the frame log.");
    }
}

void Canvas::stopFrameLog() { timing->stopLog(); }

const std::vector<Canvas::FrameRecord>& Canvas::frameLog() const { return timing->log(); }

// A file that cannot be written completely is removed, not left half written.
void Canvas::saveFrameLog(const std::string& path) const {
    const std::string file = File::decodePath(path);
    const std::string text = frameLogText(timing->log());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Exception(typeid(*this), "FILE ACCESS ERROR", "Failed to open the requested file.");
    out << text;
    out.close();
    if (!out) {
        std::remove(file.c_str());
        throw Exception(typeid(*this), "FILE ACCESS ERROR", "Failed to write the requested file.");
    }
}

void Canvas::saveTimingReport(const std::string& path) const {
    timingReport(timing->log(), 1000.0 / timing->refreshPeriod()).save(path);
}

}  // namespace Fovix

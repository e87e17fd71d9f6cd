/*
 * Builds the key-value header for a run. lines() gathers the date, program path, app and
 * experiment names and random seed. When a live canvas is given, addDisplay() appends screen,
 * refresh rate, calibration, version and frame-timing descriptions. text() renders the pairs as
 * lines that start with "# ". Numbers go through fixedDecimals(), so their format does not follow
 * the user's locale.
 */
#include "Internal/RunHeader.h"

#include "APICanvasProperties.h"
#include "APIFileProperties.h"
#include "Canvas.h"
#include "Color.h"
#include "File.h"
#include "Internal/FrameTiming.h"
#include "Math/Random.h"

#include <ctime>
#include <locale>
#include <sstream>

#ifndef FOVIX_VERSION
// Used when the build defines no version string.
#define FOVIX_VERSION "unknown"
#endif

namespace Fovix {

namespace {

std::string timeText(const std::tm* time) {
    // Starts empty, so a null time from localtime or gmtime yields an empty string.
    char text[64] = "";
    if (time)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", time);
    return text;
}

std::string perChannel(double r, double g, double b, int decimals) {
    return fixedDecimals(r, decimals) + " / " + fixedDecimals(g, decimals) + " / " + fixedDecimals(b, decimals) +
           " (red / green / blue)";
}

#ifdef _WIN32
// Names the clock that frame times are taken on, quoted at the end of the frame timing line.
const char* const time_base = "the performance counter";
#else
const char* const time_base = "CLOCK_MONOTONIC";
#endif

}  // namespace

std::string fixedDecimals(double value, int decimals) {
    std::ostringstream out;
    // The classic locale fixes "." as the decimal point with no digit grouping, so the header
    // reads the same under any global locale.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::vector<RunHeader::Line> RunHeader::lines(const Canvas* canvas) {
    const std::time_t now = std::time(nullptr);
    std::vector<Line> lines{
        {"date", timeText(std::localtime(&now)) + " local, " + timeText(std::gmtime(&now)) + " UTC"},
        {"program", APIFileProperties::applicationPath()},
        {"appname", AppInfo::appname},
        {"expname", AppInfo::expname},
        {"random seed", std::to_string(randomSeed())},
    };
    // The display lines need a canvas that exists; without one the header ends at the random seed.
    if (canvas && canvas->hasInstance)
        addDisplay(*canvas, lines);
    return lines;
}

void RunHeader::addDisplay(const Canvas& canvas, std::vector<Line>& lines) {
    std::string screen = std::to_string(canvas.width) + " x " + std::to_string(canvas.height) + " pixels, " +
                         std::to_string(canvas.colorDepth) + " bits per pixel";
    // The physical size is added only when both lengths are positive, as setPhysicalSettings
    // leaves them.
    if (canvas.physicalWidth > 0 && canvas.physicalHeight > 0)
        screen += "; " + fixedDecimals(canvas.physicalWidth, 2) + " x " + fixedDecimals(canvas.physicalHeight, 2) +
                  " seen from " + fixedDecimals(canvas.viewingDistance, 2) +
                  " (setPhysicalSettings, one length unit)";
    lines.emplace_back("screen", screen);

    std::string rate = fixedDecimals(canvas.refreshRate, 3) + " Hz (" + canvas.api->refreshRateSource + ")";
    // The measured period is in milliseconds, so 1000 / period is in Hz; a period of 0 or less
    // counts as unmeasured and that part is left out.
    if (const double measured = canvas.timing->measuredRefreshPeriod(); measured > 0)
        rate += "; " + fixedDecimals(1000.0 / measured, 3) + " Hz measured on the display server's vblank stamps";
    lines.emplace_back("refresh rate", rate);
    lines.emplace_back("calibration", calibration());
    lines.emplace_back("fovix version", FOVIX_VERSION);

    const bool counts = canvas.api->countsVblanks();
    const bool stamped = canvas.timing->stampedFlips() > 0;
    // Three cases: the API counts vblanks and at least one flip was stamped by the server; it
    // counts vblanks but no flip was stamped; or it does not count them.
    std::string timing = counts && stamped
                             ? "server stamps (each frame's vblank count and onset from the display server)"
                         : counts
                             ? "estimates (vblank counts from the canvas's own pacing, onsets on its refresh grid)"
                             : "estimates (onsets when each swap returned, missed refreshes counted by time)";
    lines.emplace_back("frame timing", timing + "; times on " + time_base);
}

std::string RunHeader::calibration() {
    const auto mode = Color::getCalibrationMode();
    if (mode == Color::NO_CALIBRATION)
        return "none (colour values go to the display as they are)";
    const bool hardware = mode == Color::HARDWARE_GAMMA_VALUE || mode == Color::HARDWARE_GAMMA_TABLE;
    const std::string where = hardware ? "the display's gamma ramp" : "software (the framework converts colours)";
    if (mode == Color::HARDWARE_GAMMA_VALUE || mode == Color::SOFTWARE_GAMMA_VALUE)
        return "gamma in " + where + ", " + perChannel(Color::gamma_r_, Color::gamma_g_, Color::gamma_b_, 3);
    // A table is told by its size and five of its entries.
    const std::vector<double>* tables[3] = {&Color::table_r_, &Color::table_g_, &Color::table_b_};
    // The entry count comes from the red table; where a green or blue table is shorter, its
    // missing entries show "-".
    const std::size_t size = tables[0]->size();
    std::string text = "measured tables in " + where + ", " + std::to_string(size) + " entries per channel";
    if (size == 0)
        return text;
    std::size_t entries[5];
    text += "; device values at entries";
    for (std::size_t k = 0; k < 5; ++k) {
        // Five evenly spaced entries from first to last: with 256 entries, 0, 63, 127, 191 and
        // 255; with one entry, 0 five times.
        entries[k] = (size - 1) * k / 4;
        text += (k ? ", " : " ") + std::to_string(entries[k]);
    }
    text += ":";
    const char* names[3] = {" red", "; green", "; blue"};
    for (int c = 0; c < 3; ++c) {
        text += names[c];
        for (std::size_t entry : entries)
            text += " " + (entry < tables[c]->size() ? fixedDecimals((*tables[c])[entry], 4) : std::string("-"));
    }
    return text;
}

std::string RunHeader::text(const std::string& title, const std::vector<Line>& lines) {
    std::string text = "# " + title + "\n";
    for (const Line& line : lines) {
        std::string value = line.second;
        // Newlines inside a value become spaces, so each pair stays on its own "# " line.
        for (char& c : value)
            if (c == '\n' || c == '\r')
                c = ' ';
        text += "# " + line.first + ": " + value + "\n";
    }
    return text;
}

}  // namespace Fovix

#ifndef FOVIX_RUN_HEADER_H
#define FOVIX_RUN_HEADER_H

// The comment lines at the top of the framework's files, data files and frame
// logs alike (internal to the framework): what a methods section and a later
// check of the run need. Every line is "# key: value"; R reads past them with
// comment.char = "#", pandas with comment = "#".
//
//   # Fovix data file
//   # date: 2024-03-15 14:05:02 local, 2024-03-15 13:05:02 UTC
//   # program: /home/lab/orientation/build/orientation
//   # appname: Fovix
//   # expname: orientation
//   # random seed: 1710507902
//   # screen: 1920 x 1080 pixels, 32 bits per pixel
//   # refresh rate: 60.000 Hz (the RandR mode's timings)
//   # calibration: hardware gamma ramp, gamma 2.2 / 2.2 / 2.2 (red / green / blue)
//   # fovix version: 0.1.0
//   # frame timing: server stamps (each frame's vblank count and onset from the display server; times on
//   CLOCK_MONOTONIC)
//
// The lines from "screen" on describe the canvas that shows the run, and are
// there when one exists.

#include <string>
#include <utility>
#include <vector>

namespace Fovix {

class Canvas;

// `value` with `decimals` digits after the point, whatever the program's
// locale: numbers as the headers and the timing report write them.
std::string fixedDecimals(double value, int decimals);

class RunHeader {
public:
    using Line = std::pair<std::string, std::string>;  // key, value

    // The session's lines (date, program, appname, expname, random seed), then
    // the display's when `canvas` owns one.
    static std::vector<Line> lines(const Canvas* canvas);
    // "# <title>\n", then "# key: value\n" for each line; line breaks in a
    // value become spaces.
    static std::string text(const std::string& title, const std::vector<Line>& lines);

private:
    static void addDisplay(const Canvas& canvas, std::vector<Line>& lines);
    static std::string calibration();
};

}  // namespace Fovix

#endif

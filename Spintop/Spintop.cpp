// Spintop: a picture spins about the centre of the screen on mid-grey. The
// pointer's horizontal distance from the centre sets how fast and which way it
// turns; Escape ends the program.
//
// The picture is Spintop.png in the program's own folder. A missing or broken
// picture ends the program with the framework's report, after the canvas has
// given the display back.
//
// With SPINTOP_FRAME_REPORT set, every flip is logged and, when Escape ends
// the program, the log is written as <name>.tsv beside its timing report
// <name>.png; the value is that name (path tags allowed), or 1 for
// "%USER_DOCUMENTS%spintop-frames%TIME_".
#include <Image.h>
#include <fovix.h>

#include <GL/gl.h>

#include <cstdlib>
#include <iostream>
#include <string>

using namespace Fovix;

namespace {

// Draws the picture centred on the screen, turned clockwise by angle degrees
// (y grows downwards).
void drawTurned(const Canvas& canvas, const Image& picture, double angle) {
    glPushMatrix();
    glTranslated(canvas.getHcenter(), canvas.getVcenter(), 0);
    glRotated(angle, 0, 0, 1);
    glTranslated(-0.5 * picture.getWidth(), -0.5 * picture.getHeight(), 0);
    picture.draw();
    glPopMatrix();
}

}  // namespace

void fovix_main() {
    Canvas canvas(Canvas::FULLSCREEN);
    Image picture;
    picture.load("%APP%Spintop.png");
    picture.quicken(true);

    // The log streams to its file as Spintop runs, so a killed run keeps it too.
    const char* report = std::getenv("SPINTOP_FRAME_REPORT");
    const bool reporting = report && *report;
    const std::string name = reporting ? File::decodePath(std::string(report) == "1"
                                                              ? "%USER_DOCUMENTS%spintop-frames%TIME_"
                                                              : report)
                                       : "";
    if (reporting)
        canvas.startFrameLog(name + ".tsv");

    const double speed = PI;
    double angle = 0;
    while (!Input::get(Keyboard::escape, Keyboard::pushed)) {
        canvas.clear(Color(0.5), Canvas::BACK);
        canvas.msg("Move mouse to change the velocity", 100, 100, Color::white, 0, -1);
        const int x = Mouse::x;
        angle = angle + (x - canvas.getHcenter()) / 50 * speed;
        drawTurned(canvas, picture, angle);
        canvas.flip(1);
    }

    if (reporting) {
        canvas.stopFrameLog();
        const std::string log = canvas.frameLogFile();
        canvas.saveTimingReport(name + ".png");
        std::cout << "Frame log: " << log << ", timing report: " << canvas.savedFile() << std::endl;
    }
}

// A Gabor patch and a random-dot kinematogram, drawn on the graphics card.
// The Gabor turns and drifts; the dots move up for a third of them, each
// living 20 frames. Escape ends it.
#include <fovix.h>

using namespace Fovix;

void fovix_main() {
    Canvas canvas(Canvas::FULLSCREEN);
    canvas.setPhysicalSettings(40, 30, 57, canvas.getWidth(), canvas.getHeight());  // cm: width, height, distance
    const Color grey(0.5);

    Gabor gabor(4 | arcdeg, 0.6 | arcdeg);  // 4 degrees across, sigma 0.6 degrees
    gabor.setSpatialFrequency(3 | cyclesPerDegree).setContrast(0.8).setMean(grey);
    gabor.centering(canvas.getWidth() * 0.3, canvas.getVcenter());

    DotField dots(150);
    dots.setAperture(DotField::CIRCLE, 6 | arcdeg)
        .setDotSize(0.15 | arcdeg)
        .setSpeed(4 | arcdeg)  // per second
        .setCoherence(0.33)
        .setDirection(-90)  // up: angles turn clockwise from rightwards
        .setLifetime(20)
        .setColor(Color::white)
        .centering(canvas.getWidth() * 0.7, canvas.getVcenter());

    for (int frame = 0; !Input::get(Keyboard::escape, Keyboard::pushed); ++frame) {
        canvas.clear(grey, Canvas::BACK);
        gabor.setOrientation(frame * 0.5).setPhase(frame * 12).draw(canvas);
        dots.draw(canvas);  // moves once per flip
        canvas.flip(1);
    }
}

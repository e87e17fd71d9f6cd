// Draws Spintop's picture with the framework's own image operations and saves
// it as a PNG file:
//
//   make_picture Spintop/Spintop.png
//
// The picture is a disk of eight coloured sectors on a transparent square,
// with a black hub and a white mark near the rim, so that any turn shows.
// Spintop.png in the source tree was made this way once; the build does not
// run this program.
#include <Color.h>
#include <Exception.h>
#include <Image.h>
#include <Math/Numeric.h>
#include <Rectangle.h>

#include <cmath>
#include <iostream>

using namespace Fovix;

namespace {

const int side = 384;
const double middle = (side - 1) / 2.0;
const double diskRadius = 180;
const double markDistance = 150;  // from the centre to the middle of the mark
const double markRadius = 14;
const double hubRadius = 22;

// Clockwise from the top, as the picture is seen.
const Color& sectorColor(int sector) {
    static const Color colors[8] = {Color(0.90, 0.10, 0.10, 1), Color(0.95, 0.55, 0.05, 1),
                                    Color(0.95, 0.90, 0.10, 1), Color(0.15, 0.75, 0.15, 1),
                                    Color(0.10, 0.80, 0.85, 1), Color(0.15, 0.25, 0.90, 1),
                                    Color(0.50, 0.15, 0.75, 1), Color(0.90, 0.20, 0.65, 1)};
    return colors[sector];
}

// The sector of the pixel at (dx, dy) from the centre, y downwards.
int sectorAt(double dx, double dy) {
    const double clockwiseFromTop = std::atan2(dx, -dy);  // -pi .. pi
    const double turn = Math::mod(clockwiseFromTop, 2 * PI) / (2 * PI);
    return static_cast<int>(turn * 8) % 8;
}

void paintSectors(const Image& picture) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x - middle;
            const double dy = y - middle;
            if (dx * dx + dy * dy <= diskRadius * diskRadius)
                picture.pix(x, y, sectorColor(sectorAt(dx, dy)));
        }
}

Rectangle circle(double cx, double cy, double radius) {
    return Rectangle(cx - radius, cy - radius, cx + radius, cy + radius);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_picture OUTPUT.png" << std::endl;
        return 2;
    }
    try {
        Image picture(side, side, Image::RGBA, Image::UBYTE);
        picture.clear(Color(0, 0, 0, 0));
        paintSectors(picture);
        picture.oval(circle(middle, middle, hubRadius), Color::black);
        picture.oval(circle(middle, middle - markDistance, markRadius), Color::white);
        picture.save(argv[1]);
    } catch (const Exception& e) {
        std::cerr << e.to_s() << std::endl;
        return 1;
    }
    return 0;
}

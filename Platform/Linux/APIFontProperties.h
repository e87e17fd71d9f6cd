#ifndef FOVIX_API_FONT_PROPERTIES_H
#define FOVIX_API_FONT_PROPERTIES_H

#include <string>

namespace Fovix {

// Finding installed fonts by name on Linux, through fontconfig.
//
// A name is a family ("DejaVu Sans", whose regular face is taken) or the full
// name of one face ("DejaVu Sans Bold"), letter case and blanks aside.
// Fontconfig's substitutes do not count: "Arial" is not found just because
// another family stands in for it, so a stimulus never changes its face
// unnoticed.
class APIFontProperties {
public:
    struct Location {
        std::string file;   // the font file
        int faceIndex = 0;  // the face in it (collections hold several)
    };

    // False when no installed font has that name.
    static bool find(const std::string& name, Location& found);
};

} // namespace Fovix

#endif

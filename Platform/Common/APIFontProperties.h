#ifndef FOVIX_API_FONT_PROPERTIES_H
#define FOVIX_API_FONT_PROPERTIES_H

#include <string>

namespace Fovix {

// Finding installed fonts by name; each platform defines it.
//
// A name is a family ("DejaVu Sans", whose regular face is taken) or the full
// name of one face ("DejaVu Sans Bold"), letter case and blanks aside.
//
// Linux asks fontconfig. Its substitutes do not count: "Arial" is not found
// just because another family stands in for it, so a stimulus never changes
// its face unnoticed.
//
// Windows reads the system's font list: the values of
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts" under HKEY_LOCAL_MACHINE and then
// HKEY_CURRENT_USER (fonts installed for one user), which name each face, such
// as "DejaVu Sans Bold (TrueType)", and its file, relative to the Fonts folder
// or as a whole path. A family is the face listed under that name or as
// "DejaVu Sans Regular". A value listing several faces of a collection
// ("Cambria & Cambria Math (TrueType)") names them all; the collection's first
// face is taken.
class APIFontProperties {
public:
    struct Location {
        std::string file;   // the font file
        int faceIndex = 0;  // the face in it (collections hold several)
    };

    // False when no installed font has that name.
    static bool find(const std::string& name, Location& found);
};

}  // namespace Fovix

#endif

/*
 * Finds the file and face index of an installed font through fontconfig, trying the name as a
 * family first and then as the full name of one face. Each call to find loads a fresh fontconfig
 * configuration, and every fontconfig object is held in a unique_ptr whose deleter calls its
 * destroy function, so each is freed on every return. A family match counts only when one of the
 * matched font's families equals the requested name once case and blanks are dropped, which turns
 * away fontconfig's substitutes.
 */
#include "APIFontProperties.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <memory>

namespace Fovix {

namespace {

// Binds a fontconfig destroy function as the deleter type, so each alias below frees its object
// with the right call.
template <typename T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const { Destroy(p); }
};
using Config = std::unique_ptr<FcConfig, Deleter<FcConfig, FcConfigDestroy>>;
using Pattern = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using ObjectSet = std::unique_ptr<FcObjectSet, Deleter<FcObjectSet, FcObjectSetDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;

const FcChar8* text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// Lower case without blanks, the form fontconfig compares names in.
std::string comparable(const char* name) {
    std::string s;
    for (; *name; ++name)
        if (*name != ' ')
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(*name)));
    return s;
}

bool locate(FcPattern* font, APIFontProperties::Location& found) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    int index = 0;
    // A font without FC_INDEX keeps face 0.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The string lives inside the pattern, so it is copied into found.file before the pattern is
    // destroyed.
    found.file = reinterpret_cast<const char*>(file);
    found.faceIndex = index;
    return true;
}

// The best face of the family, when the best match really is of that family.
bool findFamily(FcConfig* config, const std::string& name, APIFontProperties::Location& found) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, text(name));
    // Fontconfig expects both substitution steps before FcFontMatch.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    if (!match)
        return false;
    const std::string wanted = comparable(name.c_str());
    FcChar8* family = nullptr;
    // A font may carry several family names, such as translated ones; any of them may match.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (comparable(reinterpret_cast<const char*>(family)) == wanted)
            return locate(match.get(), found);
    return false;
}

// The face with that full name; of several, the one whose file sorts first.
bool findFullName(FcConfig* config, const std::string& name, APIFontProperties::Location& found) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FULLNAME, text(name));
    ObjectSet objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
    FontSet fonts(FcFontList(config, pattern.get(), objects.get()));
    bool any = false;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        APIFontProperties::Location candidate;
        // Taking the file that sorts first makes the choice independent of the order fontconfig
        // lists fonts in.
        if (locate(fonts->fonts[i], candidate) && (!any || candidate.file < found.file)) {
            found = candidate;
            any = true;
        }
    }
    return any;
}

}  // namespace

bool APIFontProperties::find(const std::string& name, Location& found) {
    Config config(FcInitLoadConfigAndFonts());
    if (!config)
        return false;
    return findFamily(config.get(), name, found) || findFullName(config.get(), name, found);
}

}  // namespace Fovix

// Fonts on the Windows build: FreeType cross-built, fonts found by file and by
// name in the system's font list (a per-user entry that the test makes), and
// text drawn on a real canvas, its pixels read back.
#include <Canvas.h>
#include <Color.h>
#include <Exception.h>
#include <Font.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Fovix;

namespace {

// wine shows the machine's own folders as drive Z:.
const std::string kDejaVu = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\";
// Subkey of the system font list; every use here pairs it with HKEY_CURRENT_USER, so the entries
// the tests add and remove belong to the current user only.
const char* const kFontList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// A value in the current user's font list, removed again at destruction.
class FontListEntry {
public:
    FontListEntry(const std::string& name, const std::string& file) : name_(name) {
        // The size counts the terminating zero, as REG_SZ data needs it: "a.ttf" gives 6 bytes. A
        // failed write is recorded as a test failure, but the object is still built and its
        // destructor still runs.
        EXPECT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kFontList, name.c_str(), REG_SZ, file.c_str(),
                                  static_cast<DWORD>(file.size() + 1)),
                  ERROR_SUCCESS);
    }
    // The delete's result is ignored. Because the destructor runs however the test ends, a failing
    // assertion still leaves the font list as it was.
    ~FontListEntry() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kFontList, name_.c_str()); }
    // Copying is refused so that two objects never delete the same value.
    FontListEntry(const FontListEntry&) = delete;
    FontListEntry& operator=(const FontListEntry&) = delete;

private:
    std::string name_;
};

// Passes only if the action throws a Fovix Exception whose whole text equals that of a Font "FONT
// ERROR" with this message. An exception of another type is not caught here and reaches gtest.
void expectFontError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.to_s(), Exception(typeid(Font), "FONT ERROR", message).to_s());
    }
}

// Ends in a backslash so that a bare file name appends directly: for a Windows folder W the result
// is W\Fonts\.
std::string fontsFolder() {
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Fonts\\";
}

}  // namespace

TEST(FontFiles, AFontFileIsReadByItsPath) {
    const Font font(kDejaVu + "DejaVuSans.ttf", 30);
    EXPECT_EQ(font.getFamily(), "DejaVu Sans");
    // The height of "H" must be within one pixel of 0.729 × 30 = 21.87.
    EXPECT_NEAR(font.bounds("H", 0, 0).getHeight(), 0.729 * 30, 1.0);
    expectFontError([] { Font(kDejaVu + "NoSuchFace.ttf", 30); },
                    "Cannot read a font from \"" + kDejaVu + "NoSuchFace.ttf\".");
}

TEST(FontNames, NamesAreLookedUpInTheFontList) {
    // The list's names carry a " (TrueType)" suffix and may join two names with " & ". The third
    // entry gives a file name with no folder.
    const FontListEntry serif("DejaVu Serif (TrueType)", kDejaVu + "DejaVuSerif.ttf");
    const FontListEntry bold("Fovix Mono Bold & Fovix Mono Heavy (TrueType)", kDejaVu + "DejaVuSansMono-Bold.ttf");
    const FontListEntry relative("Fovix Missing Face (TrueType)", "fovix-missing-face.ttf");

    EXPECT_EQ(Font("DejaVu Serif", 20).getFile(), kDejaVu + "DejaVuSerif.ttf");
    // The name matches whatever its case, and the family comes back spelt as the font itself gives
    // it.
    EXPECT_EQ(Font("dejavu serif", 20).getFamily(), "DejaVu Serif");
    // The name after " & " finds the entry as well as the one before it.
    EXPECT_EQ(Font("Fovix Mono Heavy", 20).getFamily(), "DejaVu Sans Mono");
    // A file name alone is in the Fonts folder.
    expectFontError([] { Font("Fovix Missing Face", 20); },
                    "Cannot read a font from \"" + fontsFolder() + "fovix-missing-face.ttf\".");
    // A name with no entry gives a different message from a file that cannot be read.
    expectFontError([] { Font("No Such Family 4711", 20); },
                    "No installed font is called \"No Such Family 4711\".");
}

TEST(FontDrawing, CentredTextLiesInItsBoundsAndBlendsItsColour) {
    Canvas canvas(Canvas::FULLSCREEN);
    const Font font(kDejaVu + "DejaVuSans.ttf", 40);
    const std::string text = "Zw\xC3\xB6lf \xD0\x96 \xCE\xA9";  // Zwölf Ж Ω
    const double x = canvas.getHcenter(), y = canvas.getVcenter();
    // The back buffer is cleared to black, so every pixel that is not black afterwards was drawn
    // by the text.
    canvas.clear(Color::black, Canvas::BACK);
    EXPECT_EQ(font.draw(text, x, y, Color(1, 1, 0, 1), Font::CENTER | Font::MIDDLE), 1);
    const Fovix::Rectangle box = font.bounds(text, x, y, Font::CENTER | Font::MIDDLE);

    const int width = canvas.getWidth(), height = canvas.getHeight();
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    // OpenGL returns the rows bottom-up, so row 0 of the buffer is the lowest screen row.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The extremes start inverted. If no pixel is drawn, right and bottom stay at -1 and the
    // bounds checks below fail.
    int left = width, right = -1, top = height, bottom = -1, solid = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Flips the row so that rows count down from the top, as the bounds box does: screen
            // row 0 reads buffer row height − 1.
            const unsigned char* p = &rgba[(static_cast<size_t>(height - 1 - row) * width + column) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            EXPECT_EQ(p[0], p[1]);  // yellow over black: red and green together, no blue
            EXPECT_EQ(p[2], 0);
            // Only fully covered pixels count as solid. Antialiased edge pixels pass the colour
            // checks but are not counted.
            solid += p[0] == 255;
            left = std::min(left, column), right = std::max(right, column);
            top = std::min(top, row), bottom = std::max(bottom, row);
        }
    }
    EXPECT_GE(left, box.left);
    EXPECT_LE(right, box.right);
    EXPECT_GE(top, box.top);
    EXPECT_LE(bottom, box.bottom);
    // The centre of the inked area must lie within a pixel of the point given with CENTER |
    // MIDDLE. For example, left 400 and right 623 give 511.5 against x = 512.
    EXPECT_LE(std::abs((left + right) / 2.0 - x), 1.0);
    EXPECT_LE(std::abs((top + bottom) / 2.0 - y), 1.0);
    EXPECT_GT(solid, 200);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

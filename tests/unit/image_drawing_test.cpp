// Drawing into images, layout conversion, re-calibration and the difference.
#include "Exception.h"
#include "Image.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace Fovix;

namespace {

// Every error of these operations is raised on behalf of Image.
void expectError(const std::function<void()>& action, const std::string& title, const std::string& message) {
    FovixTest::expectException(action, typeid(Image), title, message);
}

// Views the pixel buffer as raw bytes. Stored rows run from the bottom image row up and are padded
// to a multiple of four bytes, so a 5-pixel RGB row takes 15 bytes plus 1 of padding.
unsigned char* bytes(const Image& img) { return static_cast<unsigned char*>(img.getBitmapPtr()); }

// Reads the same buffer as floats for FLOAT images, so index i is the i-th channel value from the
// start of the buffer.
float* floats(const Image& img) { return static_cast<float*>(img.getBitmapPtr()); }

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a LUMINANCE image that are not black.
Pixels lit(const Image& img) {
    // Only the red channel is checked, which for LUMINANCE is the single grey level. The set
    // orders pixels by x and then y, so two results compare directly with EXPECT_EQ.
    Pixels result;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPix(x, y).r != 0)
                result.insert({x, y});
    return result;
}

// The expected sets below count every non-zero pixel, so they rely on a freshly built image being
// all black.
Image grey(int w, int h) { return Image(w, h, Image::LUMINANCE, Image::UBYTE); }

}  // namespace

// ---- rectangles -------------------------------------------------------------------------

TEST(ImageRect, ClearSetsEveryChannelByte) {
    Image img(5, 3, Image::RGB, Image::UBYTE);
    img.clear(Color::white);
    // Five RGB pixels fill 15 bytes of each 16-byte row, so indices 0 to 14 become 255 while the
    // padding byte at 15 stays 0. clear writes pixel bytes only.
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bytes(img)[row * 16 + i], i < 15 ? 255 : 0);

    Image f(3, 3, Image::RGBA, Image::FLOAT);
    f.clear(Color(0.25, 0.5, 0.75, 0.125));
    // getBitmapValues counts floats, so the loop steps one four-channel pixel at a time and checks
    // its red and alpha values.
    for (int i = 0; i < f.getBitmapValues(); i += 4) {
        EXPECT_EQ(floats(f)[i], 0.25f);
        EXPECT_EQ(floats(f)[i + 3], 0.125f);
    }
}

// A region to draw and the exact set of pixels it must light in a 10x10 image.
struct RectCase {
    Rectangle region;
    Pixels expected;
};

// Every pixel of the inclusive rectangle from (l, t) to (r, b), so block(3, 4, 3, 4) is the single
// pixel (3, 4).
Pixels block(int l, int t, int r, int b) {
    Pixels p;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            p.insert({x, y});
    return p;
}

class ImageRectClip : public testing::TestWithParam<RectCase> {};

TEST_P(ImageRectClip, FillsOnlyThePartInsideTheImage) {
    Image img = grey(10, 10);
    // rect and fillRect are held to the same expected set, so for these regions both cover the
    // whole clipped area.
    img.rect(GetParam().region, Color::white);
    EXPECT_EQ(lit(img), GetParam().expected);
    Image other = grey(10, 10);
    other.fillRect(GetParam().region, Color::white);
    EXPECT_EQ(lit(other), GetParam().expected);
}

// Corners are inclusive and clipped to 0..9. In the fractional case 2.5..4.4 by 1.4..2.6, the
// expected pixels are x 3 to 4 and y 1 to 3, so each corner goes to its nearest pixel and 2.5 goes
// to 3. Regions wholly outside, including one starting at row 10 just past the bottom edge, light
// nothing.
INSTANTIATE_TEST_SUITE_P(Regions, ImageRectClip,
                         testing::Values(RectCase{Rectangle().set(-5, -5, 2, 2), block(0, 0, 2, 2)},
                                         RectCase{Rectangle().set(3, 4, 3, 4), block(3, 4, 3, 4)},
                                         RectCase{Rectangle().set(7, 8, 30, 30), block(7, 8, 9, 9)},
                                         RectCase{Rectangle().set(-100, -100, 100, 100), block(0, 0, 9, 9)},
                                         RectCase{Rectangle().set(2.5, 1.4, 4.4, 2.6), block(3, 1, 4, 3)},
                                         RectCase{Rectangle().set(20, 0, 29, 9), Pixels{}},
                                         RectCase{Rectangle().set(-9, -9, -1, -1), Pixels{}},
                                         RectCase{Rectangle().set(0, 10, 9, 12), Pixels{}}));

// ---- lines ---------------------------------------------------------------------------------

struct LineCase {
    // End points are in pixel units and may lie far outside the image or be NaN.
    double x1, y1, x2, y2;
    Pixels expected;
};

// Pixels (0, 0) to (9, 9), the main diagonal of a 10x10 image.
Pixels diagonal() {
    Pixels p;
    for (int i = 0; i < 10; ++i)
        p.insert({i, i});
    return p;
}

class ImageLine : public testing::TestWithParam<LineCase> {};

TEST_P(ImageLine, WritesThePixelsOfTheLineInsideTheImage) {
    const LineCase& c = GetParam();
    Image img = grey(10, 10);
    img.line(c.x1, c.y1, c.x2, c.y2, Color::white);
    EXPECT_EQ(lit(img), c.expected);
    Image same = grey(10, 10);
    // The coordinate form and the Point form of line must light exactly the same pixels.
    same.line(Point(c.x1, c.y1), Point(c.x2, c.y2), Color::white);
    EXPECT_EQ(lit(same), c.expected);
}

// Ends outside the image are clipped to 0..9, swapped end points give the same set, and a line
// wholly outside or with a NaN coordinate draws nothing, while ends at ±1e300 still give row 5. In
// the steep case from (0, -2) to (2, 4), x = (y + 2) / 3 rounded gives 1, 1, 1, 2, 2 for rows 0 to
// 4. Rows -2 and -1 fall outside the image.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLine,
    testing::Values(
        LineCase{0, 0, 9, 0, block(0, 0, 9, 0)}, LineCase{0, 0, 0, 9, block(0, 0, 0, 9)},
        LineCase{0, 9, 0, 0, block(0, 0, 0, 9)}, LineCase{0, 0, 9, 9, diagonal()},
        LineCase{9, 9, 0, 0, diagonal()}, LineCase{-10, 5, 20, 5, block(0, 5, 9, 5)},
        LineCase{3, -20, 3, 40, block(3, 0, 3, 9)},
        // slope 4/9: y = round(x * 4 / 9)
        LineCase{0, 0, 9, 4,
                 Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 4}}},
        // slope -1 is steep: x = round((y - 0) / -1 + 9)
        LineCase{0, 9, 9, 0,
                 Pixels{{9, 0}, {8, 1}, {7, 2}, {6, 3}, {5, 4}, {4, 5}, {3, 6}, {2, 7}, {1, 8}, {0, 9}}},
        // steep, starting above the image
        LineCase{0, -2, 2, 4, Pixels{{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}}, LineCase{20, 0, 30, 9, Pixels{}},
        LineCase{-1e300, 5, 1e300, 5, block(0, 5, 9, 5)}, LineCase{std::nan(""), 0, 5, 5, Pixels{}}));

// ---- ovals ------------------------------------------------------------------------------------

TEST(ImageOval, FillsTheInscribedEllipseSymmetrically) {
    Image img = grey(10, 10);
    img.oval(Rectangle(0, 0, 9, 9), Color::white);
    const Pixels p = lit(img);
    // Column 4 is lit in every row, so the ellipse touches the top and bottom edges. Each row must
    // also mirror about the centre 4.5, comparing x with 9 - x.
    for (int y = 0; y < 10; ++y) {
        EXPECT_TRUE(p.count({4, y})) << "row " << y;
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(p.count({x, y}), p.count({9 - x, y})) << x << ", " << y;
    }
    Pixels expected;
    // Row spans: the outer two rows at each end are cut in by 2 and then 1 pixel, and rows 2 to 7
    // span the full width.
    const int spans[10][2] = {{2, 7}, {1, 8}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {1, 8}, {2, 7}};
    for (int y = 0; y < 10; ++y)
        for (int x = spans[y][0]; x <= spans[y][1]; ++x)
            expected.insert({x, y});
    EXPECT_EQ(p, expected);
}

TEST(ImageOval, PartlyOrWhollyOutsideNeverFails) {
    Image img = grey(10, 10);
    // A box from -20 to 5 still lights the visible part, and every lit pixel lies within x and y
    // up to 5.
    img.oval(Rectangle(-20, -20, 5, 5), Color::white);
    EXPECT_FALSE(lit(img).empty());
    for (const auto& p : lit(img))
        EXPECT_TRUE(p.first <= 5 && p.second <= 5);
    Image other = grey(10, 10);
    // A box wholly outside, one with a 1e300 corner and one with a NaN corner must all return
    // without throwing. The size check only asks that the image still holds at most its 100
    // pixels.
    other.oval(Rectangle(50, 50, 60, 70), Color::white);
    other.oval(Rectangle().set(0, 0, 1e300, 1e300), Color::white);
    other.oval(Rectangle().set(std::nan(""), 0, 4, 4), Color::white);
    EXPECT_TRUE(lit(other).size() <= 100u);
}

// ---- 16-bit grey -------------------------------------------------------------------------------

TEST(ImageBitsMono, WritesHighAndLowBytesIntoStoredRows) {
    Image img(3, 2, Image::RGB, Image::UBYTE);
    // Levels are scaled by 65535 and truncated: 1.0 gives 0xFFFF, 0.5 gives 32767 (0x7FFF) and
    // 0.25 gives 16383 (0x3FFF). The high byte goes into red, the low byte into green, and blue is
    // set to 0.
    img.pix_ub_bits_mono_(0, 0, 1.0);  // stored row 0: the bottom image row
    EXPECT_EQ(bytes(img)[0], 255);
    EXPECT_EQ(bytes(img)[1], 255);
    EXPECT_EQ(bytes(img)[2], 0);
    img.clear(Color::white);
    img.pix_ub_bits_mono_(2, 1, 0.5);  // 32767
    // The offset 12 + 6 is stored row 1 (9 bytes padded to 12) and pixel 2 (3 bytes each). Here y
    // addresses stored rows directly, not image rows counted from the top.
    const unsigned char* p = bytes(img) + 12 + 6;
    EXPECT_EQ(p[0], 0x7F);
    EXPECT_EQ(p[1], 0xFF);
    // Blue is 0 even though clear had set it to 255.
    EXPECT_EQ(p[2], 0);

    Image rgba(1, 1, Image::RGBA, Image::UBYTE);
    rgba.pix_ub_bits_mono_(0, 0, 0.25);  // 16383
    EXPECT_EQ(bytes(rgba)[0], 0x3F);
    EXPECT_EQ(bytes(rgba)[1], 0xFF);
    EXPECT_EQ(bytes(rgba)[3], 255);  // alpha untouched
}

TEST(ImageBitsMono, RefusesOutsideTheImageAndOtherFormats) {
    Image img(3, 2, Image::RGB, Image::UBYTE);
    // x = 3 and y = 2 are one past the last column and row, so the upper bounds are exclusive, and
    // -1 is refused too.
    for (auto p : {std::make_pair(3, 0), std::make_pair(0, 2), std::make_pair(-1, 0)})
        expectError([&] { img.pix_ub_bits_mono_(p.first, p.second, 1.0); }, "Out Of Bound Exception",
                    "Specified coordinate is out of bound.");
    // A LUMINANCE image is refused even at a valid coordinate, and so is an RGB FLOAT one.
    Image lum = grey(3, 2);
    expectError([&] { lum.pix_ub_bits_mono_(2, 0, 1.0); }, "Format Error",
                "16-bit grey needs an RGB or RGBA image of bytes.");
    Image f(3, 2, Image::RGB, Image::FLOAT);
    expectError([&] { f.pix_ub_bits_mono_(0, 0, 1.0); }, "Format Error",
                "16-bit grey needs an RGB or RGBA image of bytes.");
}

// ---- layout conversion -----------------------------------------------------------------------

TEST(ImageConvert, ChangesTheLayoutKeepingSizeAndPlacement) {
    Image img(3, 2, Image::RGB, Image::UBYTE);
    img.clear(Color(0.2, 0.9, 0.9, 1));
    img.shift(4, 5);
    // Converting to LUMINANCE keeps the red byte, 0.2 * 255 = 51, instead of mixing in green and
    // blue. The 3-pixel row shrinks to 3 bytes padded to 4, and the shift to (4, 5) survives in
    // the target area.
    img.convert(Image::LUMINANCE);
    EXPECT_EQ(img.getPixelComponents(), Image::LUMINANCE);
    EXPECT_EQ(img.getLineBytes(), 4);
    EXPECT_EQ(img.getTargetArea().left, 4);
    EXPECT_EQ(bytes(img)[0], 51);
    EXPECT_EQ(img.getPix(2, 1), Color(51 / 255.0));

    // Going back to RGBA copies the grey level into all three colour channels and makes alpha
    // fully opaque.
    img.convert(Image::RGBA);
    EXPECT_EQ(img.getPix(1, 1), Color(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    img.pix(0, 0, Color(0.4, 0.6, 0.8, 0.2));
    // Dropping alpha keeps 0.4, 0.6 and 0.8 as bytes 102, 153 and 204, and getPix then reports
    // alpha 1 instead of 0.2.
    img.convert(Image::RGB);
    EXPECT_EQ(img.getPix(0, 0), Color(102 / 255.0, 153 / 255.0, 204 / 255.0, 1));
    EXPECT_EQ(img.getWidth(), 3);
}

TEST(ImageConvert, SameLayoutIsANoOpAndEmptyImagesFail) {
    Image img(3, 2, Image::RGBA, Image::FLOAT);
    void* before = img.getBitmapPtr();
    // Converting to the layout the image already has must keep the same buffer rather than
    // reallocate it.
    img.convert(Image::RGBA);
    EXPECT_EQ(img.getBitmapPtr(), before);

    Image empty;
    expectError([&] { empty.convert(Image::RGB); }, "Memory Error", "Image had not allocated.");
    expectError([&] { empty.convertColorCalibration(true); }, "Memory Error", "Image had not allocated.");
    expectError([&] { empty.convertColorCalibration(false); }, "Memory Error", "Image had not allocated.");
    // The out-of-range layout value 5 fails with an upper-case title and leaves the image RGBA.
    expectError([&] { img.convert(static_cast<Image::PixelComponentsCnt>(5)); }, "FORMAT ERROR",
                "The specified pixel component is illegal");
    EXPECT_EQ(img.getPixelComponents(), Image::RGBA);
}

TEST(ImageConvert, CalibrationWithoutSoftwareModeOnlyLimits) {
    Image img(2, 1, Image::RGBA, Image::FLOAT);
    float* f = floats(img);
    const float values[8] = {1.5f, -0.5f, 0.25f, 2.0f, 0.5f, 0.75f, 1.0f, 0.0f};
    std::copy(values, values + 8, f);
    // With no software calibration mode on, both directions only clamp FLOAT channels to 0..1,
    // alpha included: 1.5 becomes 1, -0.5 becomes 0 and 2.0 becomes 1.
    img.convertColorCalibration(true);
    const float limited[8] = {1, 0, 0.25f, 1, 0.5f, 0.75f, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(floats(img)[i], limited[i]);
    img.convertColorCalibration(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(floats(img)[i], limited[i]);

    Image bytesImg(2, 2, Image::RGB, Image::UBYTE);
    bytesImg.pix(1, 1, Color(0.2, 0.4, 0.6, 1));
    // Byte channels are already in range, so the values written stay as they were.
    bytesImg.convertColorCalibration(true);
    EXPECT_EQ(bytesImg.getPix(1, 1), Color(51 / 255.0, 102 / 255.0, 153 / 255.0, 1));
}

// ---- difference ----------------------------------------------------------------------------------

TEST(ImageDifference, AmplifiesSmallByteDifferences) {
    Image a(5, 1, Image::LUMINANCE, Image::UBYTE), b(5, 1, Image::LUMINANCE, Image::UBYTE);
    const unsigned char av[8] = {10, 9, 40, 7, 255, 0, 0, 3};
    const unsigned char bv[8] = {9, 10, 9, 7, 240, 0, 0, 1};  // the last three are padding
    std::copy(av, av + 8, bytes(a));
    std::copy(bv, bv + 8, bytes(b));
    // The operator returns a reference to the left image itself, and the right image is left
    // unchanged.
    Image& result = (a -= b);
    EXPECT_EQ(&result, &a);
    // Byte differences of 1, 15 and 2 become 16, 240 and 32, sixteen times the difference. 9 - 10
    // and 40 - 9 both give 0, and the padding byte at index 7 takes part too.
    const unsigned char expected[8] = {16, 0, 0, 0, 240, 0, 0, 32};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes(a)[i], expected[i]) << i;
    EXPECT_EQ(bytes(b)[0], 9);  // other unchanged

    Image c(4, 4, Image::RGB, Image::UBYTE);
    c.clear(Color(0.3, 0.6, 0.1, 1));
    Image d = c.dup();
    // An image minus its own duplicate is zero in every byte, padding included.
    c -= d;
    for (int i = 0; i < c.getBitmapBytes(); ++i)
        EXPECT_EQ(bytes(c)[i], 0);
}

TEST(ImageDifference, FloatDifferencesAreAbsolute) {
    Image a(2, 1, Image::LUMINANCE, Image::FLOAT), b(2, 1, Image::LUMINANCE, Image::FLOAT);
    floats(a)[0] = 0.5f, floats(b)[0] = 0.25f;
    floats(a)[1] = 0.0f, floats(b)[1] = 20.0f;
    // The expected results are 4.0 for 0.5 against 0.25, and 256.0 for 0 against 20.
    a -= b;
    EXPECT_EQ(floats(a)[0], 4.0f);
    EXPECT_EQ(floats(a)[1], 256.0f);
}

TEST(ImageDifference, NeedsTheSameFormat) {
    Image base(4, 3, Image::RGB, Image::UBYTE);
    Image others[] = {Image(4, 3, Image::RGBA, Image::UBYTE), Image(4, 3, Image::RGB, Image::FLOAT),
                      Image(5, 3, Image::RGB, Image::UBYTE), Image(4, 2, Image::RGB, Image::UBYTE), Image()};
    // A different layout, precision, width or height, or an empty right side, is refused. Two
    // empty images pass without error and stay empty.
    for (Image& other : others)
        expectError([&] { base -= other; }, "Format Error",
                    "Difference must be resolved between same format Images.");
    Image empty1, empty2;
    empty1 -= empty2;
    EXPECT_FALSE(empty1.hasInstance());
}

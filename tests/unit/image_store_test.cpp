// The image pixel store: layout numbers, allocation, copying and single pixels.
#include "Exception.h"
#include "Image.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

using namespace Fovix;

namespace {

// Views the bitmap as raw bytes so that tests can check the stored layout, padding included, and
// not only what getPix reports. getBitmapPtr throws on an image with no buffer, so call this only
// on images that have one.
const unsigned char* bytes(const Image& img) { return static_cast<const unsigned char*>(img.getBitmapPtr()); }

// Same view for FLOAT images. Each stored value is one float, which is why layout cases count
// lineValues apart from lineBytes.
const float* floats(const Image& img) { return static_cast<const float*>(img.getBitmapPtr()); }

// Sets the four fields one at a time instead of going through a Color constructor, so pix receives
// exactly these numbers, including out-of-range ones such as 1.2, -0.1 or NaN.
Color stored(double r, double g, double b, double a) {
    Color c;
    c.r = r, c.g = g, c.b = b, c.a = a;
    return c;
}

}  // namespace

// ---- layout ------------------------------------------------------------------------

struct LayoutCase {
    // Requested size in pixels. Rectangles span 0 to width-1 and 0 to height-1.
    long width, height;
    Image::PixelComponentsCnt cnt;
    Image::PixelComponentsPrecision prec;
    // pixBytes is the component count times the component size (1 for UBYTE, 4 for FLOAT).
    // lineBytes is width times pixBytes, rounded up to a multiple of 4. lineValues is lineBytes
    // divided by the component size; for example, 5 LUMINANCE FLOAT pixels give 20 bytes and 5
    // values.
    int pixBytes, lineBytes, lineValues;
};

class ImageLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ImageLayout, RowsArePaddedToFourBytes) {
    const LayoutCase& c = GetParam();
    Image img(c.width, c.height, c.cnt, c.prec);
    EXPECT_TRUE(img.hasInstance());
    EXPECT_EQ(img.getPixBytes(), c.pixBytes);
    EXPECT_EQ(img.getLineBytes(), c.lineBytes);
    // The whole bitmap is lineBytes per row, so every row carries its own padding, not just the
    // last one.
    EXPECT_EQ(img.getBitmapBytes(), c.lineBytes * c.height);
    EXPECT_EQ(img.getLineValues(), c.lineValues);
    EXPECT_EQ(img.getBitmapValues(), c.lineValues * c.height);
    EXPECT_EQ(img.getWidth(), c.width);
    EXPECT_EQ(img.getHeight(), c.height);
    EXPECT_EQ(img.getPixelComponents(), c.cnt);
    EXPECT_EQ(img.getPrecision(), c.prec);
    // A new image has its area and its target area both at the origin, and right and bottom are
    // inclusive.
    for (const Rectangle& r : {img.getArea(), img.getTargetArea()}) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, c.width - 1);
        EXPECT_EQ(r.bottom, c.height - 1);
    }
}

// Padding arithmetic: 5 RGB UBYTE pixels are 15 bytes, padded to 16; 3 RGB are 9, padded to 12; 5
// LUMINANCE UBYTE are 5, padded to 8. Rows of floats are already multiples of 4, so FLOAT rows get
// no padding.
INSTANTIATE_TEST_SUITE_P(Formats, ImageLayout,
                         testing::Values(LayoutCase{5, 2, Image::RGB, Image::UBYTE, 3, 16, 16},
                                         LayoutCase{5, 1, Image::LUMINANCE, Image::FLOAT, 4, 20, 5},
                                         LayoutCase{3, 2, Image::RGB, Image::UBYTE, 3, 12, 12},
                                         LayoutCase{1, 1, Image::RGBA, Image::UBYTE, 4, 4, 4},
                                         LayoutCase{5, 3, Image::LUMINANCE, Image::UBYTE, 1, 8, 8},
                                         LayoutCase{3, 2, Image::RGBA, Image::FLOAT, 16, 48, 12},
                                         LayoutCase{1, 4, Image::RGB, Image::FLOAT, 12, 12, 3}));

TEST(ImageStore, NewImagesAreOpaqueBlackAndPaddingIsZero) {
    Image rgb(3, 2, Image::RGB, Image::UBYTE);
    // For RGB UBYTE, every byte is zero, the 3 padding bytes per 9-byte row included, so opaque
    // black needs no stored alpha here.
    for (int i = 0; i < rgb.getBitmapBytes(); ++i)
        EXPECT_EQ(bytes(rgb)[i], 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rgb.getPix(x, y), Color::black);

    Image rgba(1, 1, Image::RGBA, Image::UBYTE);
    // RGBA bytes are in r, g, b, a order, and a new image has its alpha set to the byte maximum
    // 255.
    const unsigned char expected[4] = {0, 0, 0, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes(rgba)[i], expected[i]);
    EXPECT_EQ(rgba.getPix(0, 0).a, 1.0);

    Image f(2, 2, Image::RGBA, Image::FLOAT);
    // In FLOAT RGBA, every fourth value (index 3, 7, …) is alpha and starts at 1.0f; every other
    // value is 0.
    for (int i = 0; i < f.getBitmapValues(); ++i)
        EXPECT_EQ(floats(f)[i], i % 4 == 3 ? 1.0f : 0.0f);

    Image padded(5, 2, Image::RGB, Image::UBYTE);
    padded.clear(Color::white);
    // Row 0 holds 15 pixel bytes, and byte 15 is its padding. clear writes only pixel bytes, so
    // the padding stays 0; byte 31 is the padding of row 1.
    EXPECT_EQ(bytes(padded)[15], 0);  // the padding byte of stored row 0
    EXPECT_EQ(bytes(padded)[31], 0);
}

TEST(ImageStore, EmptyImage) {
    Image img;
    EXPECT_FALSE(img.hasInstance());
    EXPECT_FALSE(img.isQuickened());
    EXPECT_EQ(img.getWidth(), 0);
    EXPECT_EQ(img.getHeight(), 0);
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    EXPECT_EQ(img.getPrecision(), Image::UBYTE);
    // An image without a buffer reports a Memory Error from getBitmapPtr instead of handing back a
    // pointer.
    FovixTest::expectException([&] { img.getBitmapPtr(); }, typeid(Image), "Memory Error",
                               "The Image does not have bitmap instance.");
}

TEST(ImageStore, ConvenienceConstructorsAndRectangleSizes) {
    Image rgb(4, 3, Image::FLOAT);
    EXPECT_EQ(rgb.getPixelComponents(), Image::RGB);
    EXPECT_EQ(rgb.getPrecision(), Image::FLOAT);

    // Rectangle sizes are truncated, not rounded: 3.9 gives 3, and 2.5 gives 2, whereas pix rounds
    // 2.5 up to 3.
    Image fromRect(Rectangle(3.9, 2.5), Image::RGBA, Image::UBYTE);  // widths 3.9 and 2.5
    EXPECT_EQ(fromRect.getWidth(), 3);
    EXPECT_EQ(fromRect.getHeight(), 2);
    EXPECT_EQ(fromRect.getPixelComponents(), Image::RGBA);

    Image rgbRect(Rectangle(10, 20), Image::UBYTE);
    EXPECT_EQ(rgbRect.getWidth(), 10);
    EXPECT_EQ(rgbRect.getHeight(), 20);
    EXPECT_EQ(rgbRect.getPixelComponents(), Image::RGB);
}

TEST(ImageStore, PlainCopyingIsNotOffered) {
    // Compilation fails here if Image ever gains a copy constructor or copy assignment. Deep
    // copies go through from(), dup() or duplicate().
    static_assert(!std::is_copy_constructible<Image>::value, "copy with from() or dup()");
    static_assert(!std::is_copy_assignable<Image>::value, "copy with from() or dup()");
}

TEST(ImageStore, MovingHandsTheBufferOverAndEmptiesTheSource) {
    Image source(3, 2, Image::RGBA, Image::UBYTE);
    source.pix(2, 1, Color::white);
    void* buffer = source.getBitmapPtr();
    // Move construction takes over the same buffer address. The source is left with no buffer,
    // width 0, and pixel reads that throw.
    Image moved(std::move(source));
    EXPECT_EQ(moved.getBitmapPtr(), buffer);
    EXPECT_EQ(moved.getPix(2, 1), Color::white);
    EXPECT_FALSE(source.hasInstance());
    EXPECT_EQ(source.getWidth(), 0);
    EXPECT_THROW(source.getPix(0, 0), Exception);

    Image target(9, 9, Image::LUMINANCE, Image::FLOAT);
    // Move assignment replaces the target's own 9×9 LUMINANCE FLOAT image entirely, format
    // included.
    target = std::move(moved);
    EXPECT_EQ(target.getBitmapPtr(), buffer);
    EXPECT_EQ(target.getPixelComponents(), Image::RGBA);
    EXPECT_FALSE(moved.hasInstance());
    // Assigning a temporary also moves, which is how a fresh image replaces a held one.
    target = Image(1, 1, Image::RGB, Image::UBYTE);
    EXPECT_EQ(target.getWidth(), 1);
}

// ---- set failures ------------------------------------------------------------------

struct SetFailure {
    long width, height;
    // Plain ints, so values outside the enums can be cast in. The valid ranges are 0..2 for
    // components and 0..1 for precision.
    int cnt, prec;
    const char* message;
};

class ImageSetFailure : public testing::TestWithParam<SetFailure> {};

TEST_P(ImageSetFailure, IsAFormatErrorAndLeavesNoBuffer) {
    const SetFailure& c = GetParam();
    Image img;
    FovixTest::expectException(
        [&] {
            img.set(c.width, c.height, static_cast<Image::PixelComponentsCnt>(c.cnt),
                    static_cast<Image::PixelComponentsPrecision>(c.prec));
        },
        typeid(Image), "FORMAT ERROR", c.message);
    // A rejected set allocates nothing.
    EXPECT_FALSE(img.hasInstance());
}

// Checks run in the order width, height, components, precision. The last case is wrong in all four
// and still reports only the width.
INSTANTIATE_TEST_SUITE_P(Arguments, ImageSetFailure,
                         testing::Values(SetFailure{0, 10, 1, 0, "The specified width is illegal"},
                                         SetFailure{-5, 10, 1, 0, "The specified width is illegal"},
                                         SetFailure{10, 0, 1, 0, "The specified height is illegal"},
                                         SetFailure{10, 10, 3, 0, "The specified pixel component is illegal"},
                                         SetFailure{10, 10, -1, 0, "The specified pixel component is illegal"},
                                         SetFailure{10, 10, 1, 2, "The specified precision is illegal"},
                                         // the first bad value names the error
                                         SetFailure{0, 0, 9, 9, "The specified width is illegal"}));

TEST(ImageStore, FailedSetKeepsTheGoodArgumentsButNoPixelIsReachable) {
    Image img;
    // Width, height and components are valid and are recorded before the precision check fails, so
    // the image keeps them with no buffer behind them.
    EXPECT_THROW(img.set(10, 8, Image::LUMINANCE, static_cast<Image::PixelComponentsPrecision>(7)), Exception);
    EXPECT_EQ(img.getWidth(), 10);
    EXPECT_EQ(img.getHeight(), 8);
    EXPECT_EQ(img.getPixelComponents(), Image::LUMINANCE);
    EXPECT_FALSE(img.hasInstance());
    // With no buffer, pixel access reports out of bound rather than a Memory Error, whatever the
    // recorded size.
    FovixTest::expectException([&] { img.pix(0, 0, Color::white); }, typeid(Image), "Out Of Bound Exception",
                               "Specified coordinate is out of bound.");
    FovixTest::expectException([&] { img.getPix(0, 0); }, typeid(Image), "Out Of Bound Exception",
                               "Specified coordinate is out of bound.");
    // releasebitmap also resets the format to RGB UBYTE and the width to 0.
    img.releasebitmap();
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    EXPECT_EQ(img.getPrecision(), Image::UBYTE);
    EXPECT_EQ(img.getWidth(), 0);
}

TEST(ImageStore, SizesWhoseBytesOverflow32BitsAreRefused) {
    // Each size needs more bytes than a 32-bit signed count holds. For example, 100000 × 100000 ×
    // 4 is 4e10, and 600000000 × 4 is 2.4e9, which is past INT32_MAX (about 2.15e9).
    const long cases[][2] = {
        {100000, 100000},
#if LONG_MAX > INT32_MAX  // a width past 32 bits: long has 32 bits on Windows
        {std::numeric_limits<std::int32_t>::max() + 1L, 1},
#endif
        {1, std::numeric_limits<long>::max()},
        {600000000, 1}
    };
    for (const auto& size : cases) {
        Image img;
        FovixTest::expectException([&] { img.set(size[0], size[1], Image::RGBA, Image::UBYTE); }, typeid(Image),
                                   "Memory Error", "Image failed to allocate memory.");
        EXPECT_FALSE(img.hasInstance());
        // A refused size leaves the image empty but reusable, so a later set of a small size
        // succeeds.
        img.set(2, 2, Image::RGB, Image::UBYTE);  // usable afterwards
        EXPECT_TRUE(img.hasInstance());
    }
}

TEST(ImageStore, SetTwiceNeedsARelease) {
    Image img(4, 4, Image::RGB, Image::UBYTE);
    // set does not replace an existing buffer; it throws and keeps the 4×4 image.
    FovixTest::expectException([&] { img.set(2, 2, Image::RGB, Image::UBYTE); }, typeid(Image), "Memory Error",
                               "Image object already has its bitmap.");
    EXPECT_EQ(img.getWidth(), 4);
    // After release, set accepts a new size and format.
    img.release();
    EXPECT_FALSE(img.hasInstance());
    img.set(7, 2, Image::LUMINANCE, Image::FLOAT);
    EXPECT_EQ(img.getWidth(), 7);
    EXPECT_EQ(img.getPixelComponents(), Image::LUMINANCE);
}

TEST(ImageStore, ReleaseKeepsPlacementAndIsHarmlessOnEmptyImages) {
    Image empty;
    empty.release();
    EXPECT_FALSE(empty.hasInstance());

    Image img(10, 10, Image::RGB, Image::UBYTE);
    img.shift(5, 7);
    // release drops the buffer but keeps the placement: the target area keeps the offset from
    // shift(5, 7), and the area keeps right = 9.
    img.release();
    EXPECT_EQ(img.getTargetArea().left, 5);
    EXPECT_EQ(img.getTargetArea().top, 7);
    EXPECT_EQ(img.getArea().right, 9);
}

// ---- copying -----------------------------------------------------------------------

TEST(ImageStore, FromMakesAnIndependentDeepCopy) {
    // Held in a unique_ptr so the source can be destroyed mid-test, which proves the copy does not
    // share its buffer.
    auto source = std::make_unique<Image>(7, 3, Image::RGBA, Image::FLOAT);
    source->pix(6, 2, Color(0.25, 0.5, 0.75, 1));
    source->shift(2, 3);
    Image copy;
    // from copies size, precision, target placement and pixels into a buffer of its own.
    copy.from(*source);
    EXPECT_EQ(copy.getWidth(), 7);
    EXPECT_EQ(copy.getPrecision(), Image::FLOAT);
    EXPECT_EQ(copy.getTargetArea().left, 2);
    EXPECT_EQ(copy.getPix(6, 2), Color(0.25, 0.5, 0.75, 1));
    EXPECT_NE(copy.getBitmapPtr(), source->getBitmapPtr());

    copy.pix(0, 0, Color::white);
    EXPECT_EQ(source->getPix(0, 0), Color::black);
    // Destroying the source leaves the copy readable.
    source.reset();
    EXPECT_EQ(copy.getPix(0, 0), Color::white);

    // dup and duplicate each return an independent image by value. It survives the release of the
    // image it came from.
    Image dup = copy.dup();
    copy.release();
    EXPECT_EQ(dup.getPix(6, 2), Color(0.25, 0.5, 0.75, 1));
    Image again = dup.duplicate();
    EXPECT_EQ(again.getPix(0, 0), Color::white);
}

TEST(ImageStore, FromCarriesRowPaddingAndAnEmptySourceEmpties) {
    Image source(5, 1, Image::RGB, Image::UBYTE);
    // Writes into byte 15, the padding byte of the only 15-byte RGB row.
    static_cast<unsigned char*>(source.getBitmapPtr())[15] = 77;
    Image copy(Image(source, true));
    // The copy takes the whole buffer, padding included, not just the pixel bytes.
    EXPECT_EQ(bytes(copy)[15], 77);

    // Copying from an empty image empties the target.
    copy.from(Image());
    EXPECT_FALSE(copy.hasInstance());
    copy.from(copy);  // from itself: nothing changes
    Image self(2, 2, Image::RGB, Image::UBYTE);
    // Copying an image from itself keeps its buffer.
    self.from(self);
    EXPECT_TRUE(self.hasInstance());
}

// ---- queries -----------------------------------------------------------------------

TEST(ImageStore, CentresUseIntegerHalving) {
    // The expected centres are integer width / 2 minus 0.5: 100 and 101 both give 49.5. For 4×3, 4
    // / 2 − 0.5 = 1.5 and 3 / 2 − 0.5 = 0.5.
    EXPECT_EQ(Image(100, 1, Image::UBYTE).getHcenter(), 49.5);
    EXPECT_EQ(Image(101, 1, Image::UBYTE).getHcenter(), 49.5);
    EXPECT_EQ(Image(1, 101, Image::UBYTE).getVcenter(), 49.5);
    const Point c = Image(4, 3, Image::UBYTE).getCenter();
    EXPECT_EQ(c.x, 1.5);
    EXPECT_EQ(c.y, 0.5);
}

// ---- single pixels -------------------------------------------------------------------

TEST(ImagePixels, RowsAreStoredBottomFirst) {
    Image img(2, 3, Image::RGB, Image::UBYTE);  // lineBytes 8
    img.pix(0, 0, Color(1, 0, 0, 1));
    // y = 0 is the last stored row, at offset 2 × 8 = 16, and red is the pixel's first byte.
    EXPECT_EQ(bytes(img)[2 * 8], 255);  // first pixel of the last stored row
    img.pix(0, 2, Color(0, 1, 0, 1));
    // y = 2 is stored row 0; green is byte 1 of the pixel.
    EXPECT_EQ(bytes(img)[1], 255);  // first pixel of stored row 0
    img.pix(1, 1, Color(0, 0, 1, 1));
    // y = 1 is the middle row (offset 8), x = 1 adds 3 bytes, and blue is channel 2, giving byte
    // 13.
    EXPECT_EQ(bytes(img)[8 + 3 + 2], 255);
}

TEST(ImagePixels, OutOfBoundAccessFailsAndChangesNothing) {
    Image img(4, 3, Image::RGBA, Image::UBYTE);
    // One step past each edge, in each direction.
    const int outside[][2] = {{4, 0}, {-1, 0}, {0, 3}, {0, -1}};
    for (const auto& p : outside) {
        FovixTest::expectException([&] { img.pix(p[0], p[1], Color::white); }, typeid(Image),
                                   "Out Of Bound Exception", "Specified coordinate is out of bound.");
        FovixTest::expectException([&] { img.getPix(p[0], p[1]); }, typeid(Image), "Out Of Bound Exception",
                                   "Specified coordinate is out of bound.");
    }
    // Huge values and NaN are refused too, rather than being converted into some in-range index.
    for (double huge : {1e300, -1e300, std::nan("")})
        FovixTest::expectException([&] { img.pix(huge, 0.0, Color::white); }, typeid(Image),
                                   "Out Of Bound Exception", "Specified coordinate is out of bound.");
    // After all the refused writes, the buffer is still the initial opaque black.
    for (int i = 0; i < img.getBitmapBytes(); ++i)
        EXPECT_EQ(bytes(img)[i], i % 4 == 3 ? 255 : 0);
    // The far corner (3, 2) is still writable, so the bounds are inclusive of width-1 and
    // height-1.
    img.pix(3, 2, Color::white);

    Image empty;
    FovixTest::expectException([&] { empty.pix(0, 0, Color::white); }, typeid(Image), "Out Of Bound Exception",
                               "Specified coordinate is out of bound.");
    FovixTest::expectException([&] { empty.getPix(0, 0); }, typeid(Image), "Out Of Bound Exception",
                               "Specified coordinate is out of bound.");
}

TEST(ImagePixels, RealCoordinatesAreRounded) {
    Image img(5, 5, Image::LUMINANCE, Image::UBYTE);
    // Halves round up: 2.5 gives 3, 1.4 gives 1.
    img.pix(2.5, 1.4, Color::white);  // Math::round: (3, 1)
    EXPECT_EQ(img.getPix(3, 1), Color::white);
    // 0.49 gives 0, and 3.5 gives 4.
    img.pix(Point(0.49, 3.5), Color::white);  // (0, 4)
    EXPECT_EQ(img.getPix(0, 4), Color::white);
}

struct ByteCase {
    double component;
    int stored;
};

class ImageBytes : public testing::TestWithParam<ByteCase> {};

// Each component is scaled by 255, rounded, and cut to its low 8 bits. For example, 0.5 gives
// 127.5, then 128, and 0.2 gives 51.
TEST_P(ImageBytes, ComponentsAreRoundedToBytesKeepingTheLowEightBits) {
    Image img(1, 1, Image::RGBA, Image::UBYTE);
    const double v = GetParam().component;
    img.pix(0, 0, stored(v, v, v, v));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes(img)[i], GetParam().stored) << "channel " << i;
}

INSTANTIATE_TEST_SUITE_P(Values, ImageBytes,
                         testing::Values(ByteCase{0.5, 128}, ByteCase{0.2, 51}, ByteCase{1.0, 255},
                                         ByteCase{0.0, 0}, ByteCase{1.2, 50},  // 306 & 0xFF
                                         ByteCase{-0.1, 231},                  // -25 & 0xFF
                                         ByteCase{std::nan(""), 0}, ByteCase{1e300, 0}));

// LUMINANCE UBYTE stores only the red component, scaled: 0.2 gives 51, and the neighbouring pixels
// stay 0. Reading a raw byte back gives a grey level of byte / 255.
TEST(ImagePixels, LuminanceStoresRedAndReadsAGreyLevel) {
    Image img(3, 1, Image::LUMINANCE, Image::UBYTE);
    img.pix(1, 0, Color(0.2, 0.9, 0.9, 1));
    EXPECT_EQ(bytes(img)[0], 0);
    EXPECT_EQ(bytes(img)[1], 51);
    EXPECT_EQ(bytes(img)[2], 0);
    static_cast<unsigned char*>(img.getBitmapPtr())[0] = 128;
    static_cast<unsigned char*>(img.getBitmapPtr())[2] = 255;
    EXPECT_EQ(img.getPix(0, 0), Color(128 / 255.0));
    EXPECT_EQ(img.getPix(2, 0), Color(1.0));
}

TEST(ImagePixels, EveryFormatRoundTripsItsChannels) {
    const Color c(0.2, 0.4, 0.6, 0.8);
    // Covers all six formats: precision 0..1 times component count 0..2.
    for (int prec = 0; prec < 2; ++prec)
        for (int cnt = 0; cnt < 3; ++cnt) {
            Image img(3, 2, static_cast<Image::PixelComponentsCnt>(cnt),
                      static_cast<Image::PixelComponentsPrecision>(prec));
            img.pix(2, 1, c);
            const Color back = img.getPix(2, 1);
            // A UBYTE value can be off by at most half a byte step, 0.5 / 255 (about 0.00196). A
            // FLOAT value is off only by float rounding.
            const double step = prec == Image::UBYTE ? 0.5 / 255 : 1e-7;
            EXPECT_NEAR(back.r, 0.2, step);
            // LUMINANCE reads its single stored value into g and b as well. Formats without alpha
            // read alpha as 1.
            EXPECT_NEAR(back.g, cnt == Image::LUMINANCE ? 0.2 : 0.4, step);
            EXPECT_NEAR(back.b, cnt == Image::LUMINANCE ? 0.2 : 0.6, step);
            EXPECT_NEAR(back.a, cnt == Image::RGBA ? 0.8 : 1.0, step);
            EXPECT_EQ(img.getPix(0, 0), Color::black);
        }
}

// FLOAT values are stored as given: no 255 scaling and no clamping, so 2.5 and -1 survive.
TEST(ImagePixels, FloatImagesStoreValuesUnscaled) {
    Image img(1, 1, Image::RGB, Image::FLOAT);
    img.pix(0, 0, stored(2.5, -1, 0.1, 1));
    EXPECT_EQ(floats(img)[0], 2.5f);
    EXPECT_EQ(floats(img)[1], -1.0f);
    EXPECT_EQ(floats(img)[2], 0.1f);
}

// PNG files: round trips, every kind of PNG, file name rules and failures.
#include "Exception.h"
#include "Image.h"
#include "Internal/ImageFormats.h"
#include "PngFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Fovix;

namespace {

// Names in the folder other than . and .., in readdir order. The checks rely on that order only
// when there is at most one name.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line runs.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A picture whose every byte differs from its neighbours.
Image pattern(int w, int h, Image::PixelComponentsCnt cnt) {
    // Each channel is a different mix of x and y taken modulo 256, so swapped rows, columns or
    // channels change the bytes.
    Image img(w, h, cnt, Image::UBYTE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pix(x, y,
                    Color((x * 37 + y * 11) % 256 / 255.0, (x * 5 + y * 71) % 256 / 255.0,
                          (x * 13 + y * 3 + 7) % 256 / 255.0, (x + y * 29 + 9) % 256 / 255.0));
    return img;
}

class ImagePng : public testing::Test {
protected:
    std::string path(const std::string& name) const { return folder.path() + "/" + name; }
    // Each test gets its own folder, and path joins a file name onto it.
    FovixTest::TemporaryFolder folder;
};

}  // namespace

// ---- round trips and layouts ---------------------------------------------------------------

class ImagePngRoundTrip : public ImagePng, public testing::WithParamInterface<Image::PixelComponentsCnt> {};

TEST_P(ImagePngRoundTrip, SavingAndLoadingKeepsEveryByte) {
    const Image original = pattern(5, 3, GetParam());
    original.save(path("round.png"));
    // Constructing from a path takes the layout, size and precision from the file.
    const Image loaded(path("round.png"));
    EXPECT_EQ(loaded.getPixelComponents(), GetParam());
    EXPECT_EQ(loaded.getPrecision(), Image::UBYTE);
    EXPECT_EQ(loaded.getWidth(), 5);
    EXPECT_EQ(loaded.getHeight(), 3);
    EXPECT_EQ(PngFiles::topDownBytes(loaded), PngFiles::topDownBytes(original));
    // What another decoder sees is the same picture, top row first.
    EXPECT_EQ(PngFiles::decodeSimplified(path("round.png"), PngFiles::simplifiedFormat(GetParam())),
              PngFiles::topDownBytes(original));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImagePngRoundTrip, testing::Values(Image::LUMINANCE, Image::RGB, Image::RGBA));

TEST_F(ImagePng, TheFilesTopLeftPixelIsPixelZeroZero) {
    std::vector<png_byte> pixels(5 * 3 * 3, 0);
    pixels[0] = 10, pixels[1] = 20, pixels[2] = 30;                    // top-left
    // The buffer runs top row first with 5 pixels of 3 bytes, so index (2 * 5 + 4) * 3 is the
    // bottom-right pixel (4, 2).
    pixels[(2 * 5 + 4) * 3] = 200, pixels[(2 * 5 + 4) * 3 + 2] = 100;  // bottom-right
    PngFiles::write8(path("rgb.png"), 5, 3, 3, pixels);
    Image img;
    img.load(std::string(path("rgb.png")));
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    EXPECT_EQ(img.getPix(0, 0), Color(10 / 255.0, 20 / 255.0, 30 / 255.0, 1));
    EXPECT_EQ(img.getPix(4, 2), Color(200 / 255.0, 0, 100 / 255.0, 1));
    // Pixel (1, 0) was left at zero, so it reads black with alpha 1.
    EXPECT_EQ(img.getPix(1, 0), Color::black);
}

// ---- every kind of PNG loads into the nearest layout -----------------------------------------

struct KindCase {
    const char* name;
    // Builds the PNG description afresh for each run.
    std::function<PngFiles::Layout()> make;
    Image::PixelComponentsCnt layout;
    int x, y;               // a pixel to check by value
    std::vector<int> rgba;  // its expected channel bytes
};

class ImagePngKinds : public ImagePng, public testing::WithParamInterface<KindCase> {};

TEST_P(ImagePngKinds, LoadAsLibpngDecodesThem) {
    const KindCase& c = GetParam();
    PngFiles::write(path("kind.png"), c.make());
    const Image img(path("kind.png"));
    ASSERT_EQ(img.getPixelComponents(), c.layout);
    EXPECT_EQ(PngFiles::topDownBytes(img),
              PngFiles::decodeSimplified(path("kind.png"), PngFiles::simplifiedFormat(c.layout)));
    // channels is the number of bytes per pixel in the layout. Stored rows run bottom first, so
    // image row y is stored row height - 1 - y; in a 2-row image, y = 0 is stored row 1.
    const int channels = Image::PixCompSize_[c.layout];
    const auto* p = static_cast<const unsigned char*>(img.getBitmapPtr()) +
                    static_cast<int>(img.getHeight() - 1 - c.y) * img.getLineBytes() + c.x * channels;
    for (int i = 0; i < channels; ++i)
        EXPECT_EQ(p[i], c.rgba[i]) << "channel " << i;
}

namespace {

// Each row holds the packed bytes of one PNG row, as wide as the bit depth requires.
PngFiles::Layout layout(int w, int h, int type, int depth, std::vector<std::vector<png_byte>> rows) {
    PngFiles::Layout s;
    s.width = w, s.height = h, s.colorType = type, s.bitDepth = depth, s.rows = std::move(rows);
    return s;
}

PngFiles::Layout palette(bool transparency) {
    // Pixel rows index the three palette entries. Giving entries 0 and 1 alpha makes the image
    // load as RGBA.
    PngFiles::Layout s = layout(3, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}, {2, 1, 0}});
    s.palette = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}};
    if (transparency)
        s.paletteAlpha = {255, 64};  // entry 2 stays opaque
    return s;
}

// A 9x9 RGB image, written interlaced, whose byte at column x of row y is x * 9 + y * 7 wrapped at
// 256. Pixel (8, 8) uses columns 24 to 26: 272, 281 and 290 wrap to 16, 25 and 34.
PngFiles::Layout interlaced() {
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < 9; ++y) {
        rows.emplace_back();
        for (int x = 0; x < 9 * 3; ++x)
            rows.back().push_back(static_cast<png_byte>(x * 9 + y * 7));
    }
    PngFiles::Layout s = layout(9, 9, PNG_COLOR_TYPE_RGB, 8, rows);
    s.interlaced = true;
    return s;
}

PngFiles::Layout greyWithTransparentLevel() {
    PngFiles::Layout s = layout(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 8}});
    s.hasTransparentColour = true;
    s.transparentColour.gray = 7;
    return s;
}

PngFiles::Layout rgbWithTransparentColour() {
    PngFiles::Layout s = layout(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}});
    s.hasTransparentColour = true;
    s.transparentColour.red = 4, s.transparentColour.green = 5, s.transparentColour.blue = 6;
    return s;
}

}  // namespace

// Each case gives a PNG colour type and depth, the layout it must load into, and the expected
// bytes of one pixel. Palettes load as RGB, or as RGBA once entries carry alpha. Grey with alpha
// and any transparent colour load as RGBA, and a matching pixel gets alpha 0. Palette pixel (1, 0)
// is entry 1, which is 0, 128, 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImagePngKinds,
    testing::Values(
        KindCase{"palette", [] { return palette(false); }, Image::RGB, 1, 0, {0, 128, 0}},
        KindCase{"paletteAlpha", [] { return palette(true); }, Image::RGBA, 1, 1, {0, 128, 0, 64}},
        KindCase{"greyAlpha",
                 [] {
                     // Grey with alpha widens to RGBA, so pixel 1, grey 200 with alpha 250,
                     // becomes 200, 200, 200, 250.
                     return layout(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{50, 100, 200, 250}});
                 },
                 Image::RGBA,
                 1,
                 0,
                 {200, 200, 200, 250}},
        KindCase{"grey1",
                 [] {
                     // Sub-byte greys are scaled to full bytes. In 1-bit 0xA0 0x80, pixel 8 is the
                     // top bit of the second byte, giving 255. In 2-bit 0x1B, pixel 2 is level 2
                     // of 3, giving 170. In 4-bit 0x3F, pixel 0 is level 3 of 15, giving 51.
                     return layout(9, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0, 0x80}});
                 },
                 Image::LUMINANCE,
                 8,
                 0,
                 {255}},
        KindCase{
            "grey2", [] { return layout(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}}); }, Image::LUMINANCE, 2, 0, {170}},
        KindCase{
            "grey4", [] { return layout(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x3F}}); }, Image::LUMINANCE, 0, 0, {51}},
        KindCase{"grey16",
                 [] {
                     // 16-bit samples are reduced to 8 bits, so 0x8080 gives 128. The second
                     // sample is not checked.
                     return layout(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x80, 0x80, 0xFF, 0x00}});
                 },
                 Image::LUMINANCE,
                 0,
                 0,
                 {128}},
        KindCase{
            "rgb16",
            [] {
                // 0xFFFF, 0x0000 and 0x1234 give 255, 0 and 18. The expected value comes from the
                // first file row, so this also checks that the top row is y 0.
                return layout(1, 2, PNG_COLOR_TYPE_RGB, 16, {{0xFF, 0xFF, 0, 0, 0x12, 0x34}, {1, 2, 3, 4, 5, 6}});
            },
            Image::RGB,
            0,
            0,
            {255, 0, 18}},
        KindCase{
            "rgba16",
            [] {
                // 0x8000 and 0x4000 give 128 and 64, and alpha stays a separate fourth channel.
                return layout(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0, 0, 0xFF, 0xFF, 0x80, 0x00, 0x40, 0x00}});
            },
            Image::RGBA,
            0,
            0,
            {0, 255, 128, 64}},
        KindCase{"greyAlpha16",
                 [] {
                     // 0x3333 gives 51 in all three colour channels, and alpha 0xFFFF gives 255.
                     return layout(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0x33, 0x33, 0xFF, 0xFF}});
                 },
                 Image::RGBA,
                 0,
                 0,
                 {51, 51, 51, 255}},
        KindCase{"greyTransparentLevel", greyWithTransparentLevel, Image::RGBA, 0, 0, {7, 7, 7, 0}},
        KindCase{"rgbTransparentColour", rgbWithTransparentColour, Image::RGBA, 1, 0, {4, 5, 6, 0}},
        KindCase{"interlaced", interlaced, Image::RGB, 8, 8, {16, 25, 34}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// ---- file names --------------------------------------------------------------------------------

class ImagePngNames : public ImagePng, public testing::WithParamInterface<const char*> {};

TEST_P(ImagePngNames, OnlyALowerCasePngExtensionIsAccepted) {
    const std::string name = path(GetParam());
    // The file exists, so each refusal comes from the name alone. Save and load both refuse any
    // name that does not end in lower-case .png.
    writeText(name, "whatever");
    Image img(2, 2, Image::RGB, Image::UBYTE);
    FovixTest::expectException([&] { img.save(name); }, typeid(Image), "File Type Error",
                               "Specified image type is not supported.");
    FovixTest::expectException([&] { img.load(name); }, typeid(Image), "File Type Error",
                               "Specified image type is not supported.");
    EXPECT_FALSE(img.hasInstance());  // the release comes first
}

INSTANTIATE_TEST_SUITE_P(Refused, ImagePngNames,
                         testing::Values("picture.PNG", "picture.Png", "picture", "picture.png.bak", "picture.jpg",
                                         "picture."));

TEST_F(ImagePng, NullPathsAreRefused) {
    Image img(2, 2, Image::RGB, Image::UBYTE);
    // A null C-string path is reported as an unsupported file type, for both save and load.
    FovixTest::expectException([&] { img.save(static_cast<const char*>(nullptr)); }, typeid(Image),
                               "File Type Error", "Specified image type is not supported.");
    FovixTest::expectException([&] { img.load(static_cast<const char*>(nullptr)); }, typeid(Image),
                               "File Type Error", "Specified image type is not supported.");
}

TEST_F(ImagePng, TimeTagsNameTheFile) {
    // %TIME_ in the name is replaced by eight digits, an underscore and six digits, and the
    // resulting file loads.
    pattern(3, 3, Image::RGB).save(path("shot%TIME_.png"));
    const std::vector<std::string> names = entries(folder.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("shot[0-9]{8}_[0-9]{6}\\.png"))) << names[0];
    EXPECT_TRUE(Image(path(names[0])).hasInstance());
}

// ---- failures -------------------------------------------------------------------------------------

TEST_F(ImagePng, MissingAndForeignFiles) {
    Image img(4, 4, Image::RGB, Image::UBYTE);
    // A missing file fails in the PNG bridge as an access error, and the image is still emptied.
    FovixTest::expectException([&] { img.load(path("missing.png")); }, typeid(IMAGE_FORMATS::PNG_BRIDGE),
                               "FILE ACCESS ERROR", "Failed to open the requested file.");
    EXPECT_FALSE(img.hasInstance());

    writeText(path("text.png"), "This is not a picture at all.\n");
    writeText(path("short.png"), "\x89P");
    writeText(path("empty.png"), "");
    // Text, a two-byte start of the signature and an empty file are all rejected as not PNG.
    for (const char* name : {"text.png", "short.png", "empty.png"})
        FovixTest::expectException([&] { img.load(path(name)); }, typeid(IMAGE_FORMATS::PNG_BRIDGE),
                                   "FILE FORMAT ERROR", "The requested file is not PNG.");
    std::filesystem::create_directory(path("folder.png"));
    // A folder named with .png only has to raise some Exception; its title and message are not
    // checked.
    EXPECT_THROW(img.load(path("folder.png")), Exception);
}

TEST_F(ImagePng, DamagedFilesFailAndLeaveTheImageEmpty) {
    pattern(64, 64, Image::RGBA).save(path("good.png"));
    std::ifstream in(path("good.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);

    std::ofstream(path("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string corrupt = bytes;
    // Flipping bits in the middle of a valid 64x64 RGBA file, truncating it or breaking its header
    // all give the same not-PNG error and leave the image empty.
    corrupt[bytes.size() / 2] ^= 0x55;  // inside the image data: a CRC error
    std::ofstream(path("corrupt.png"), std::ios::binary) << corrupt;
    std::string badHeader = bytes;
    // Byte 16 follows the 8-byte signature and the IHDR length and type, so it is the top byte of
    // the width.
    badHeader[16] = 0x7F;  // width above libpng's limit
    std::ofstream(path("header.png"), std::ios::binary) << badHeader;

    for (const char* name : {"cut.png", "corrupt.png", "header.png"}) {
        Image img(2, 2, Image::RGB, Image::UBYTE);
        FovixTest::expectException([&] { img.load(path(name)); }, typeid(IMAGE_FORMATS::PNG_BRIDGE),
                                   "FILE FORMAT ERROR", "The requested file is not PNG.");
        EXPECT_FALSE(img.hasInstance()) << name;
    }
}

TEST_F(ImagePng, SaveFailuresLeaveNoFileBehind) {
    Image floats(3, 3, Image::RGB, Image::FLOAT);
    // A FLOAT image cannot be written as PNG, and the failed save must not create a file.
    FovixTest::expectException([&] { floats.save(path("float.png")); }, typeid(IMAGE_FORMATS::PNG_BRIDGE),
                               "FILE FORMAT ERROR", "The requested data is not able to be put as a PNG file.");
    EXPECT_TRUE(entries(folder.path()).empty());

    Image empty;
    // An empty image is refused by Image itself, and no file appears.
    FovixTest::expectException([&] { empty.save(path("empty.png")); }, typeid(Image), "Memory Error",
                               "Image does not have its instance.");
    EXPECT_TRUE(entries(folder.path()).empty());

    // A path into a folder that does not exist fails as an access error.
    FovixTest::expectException([&] { pattern(2, 2, Image::RGB).save(path("no/such/folder.png")); },
                               typeid(IMAGE_FORMATS::PNG_BRIDGE), "FILE ACCESS ERROR",
                               "Failed to open the requested file.");

    // A refused save keeps an older file of that name intact.
    const Image older = pattern(4, 2, Image::RGB);
    older.save(path("kept.png"));
    EXPECT_THROW(floats.save(path("kept.png")), Exception);
    // After the refused overwrite, the old picture still loads byte for byte, and the folder holds
    // nothing else.
    EXPECT_EQ(PngFiles::topDownBytes(Image(path("kept.png"))), PngFiles::topDownBytes(older));
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"kept.png"});
}

TEST_F(ImagePng, LongFileNamesAndRelativePathsSave) {
    const std::string longName = std::string(250, 'n') + ".png";  // 254 characters
    pattern(2, 2, Image::RGB).save(path(longName));
    EXPECT_TRUE(Image(path(longName)).hasInstance());

    char former[4096];
    // The working directory is saved so that it can be restored before any expectation runs. The
    // load result is kept first, so a failure cannot leave later tests in the temporary folder.
    ASSERT_TRUE(getcwd(former, sizeof former));
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    pattern(3, 1, Image::RGB).save("relative.png");
    const bool loaded = Image("relative.png").hasInstance();
    ASSERT_EQ(chdir(former), 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(entries(folder.path()).size(), 2u);
}

TEST_F(ImagePng, SavingReplacesAnExistingFile) {
    pattern(8, 8, Image::RGBA).save(path("same.png"));
    const Image newer = pattern(3, 5, Image::LUMINANCE);
    // Saving a smaller LUMINANCE picture over an RGBA file replaces it entirely, and the folder
    // still holds one file.
    newer.save(path("same.png"));
    const Image loaded(path("same.png"));
    EXPECT_EQ(loaded.getWidth(), 3);
    EXPECT_EQ(PngFiles::topDownBytes(loaded), PngFiles::topDownBytes(newer));
    EXPECT_EQ(entries(folder.path()).size(), 1u);
#ifndef _WIN32  // POSIX permissions
    struct stat st;
    ASSERT_EQ(stat(path("same.png").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and immediately restored.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // the usual permissions, not a temporary's
#endif
}

TEST_F(ImagePng, LoadingReplacesWhatTheImageHeld) {
    pattern(6, 2, Image::RGB).save(path("six.png"));
    Image img(30, 30, Image::RGBA, Image::FLOAT);
    // Loading into an allocated 30x30 FLOAT RGBA image drops that buffer and takes the file's
    // size, layout and byte precision.
    img.load(path("six.png"));
    EXPECT_EQ(img.getWidth(), 6);
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    EXPECT_EQ(img.getPrecision(), Image::UBYTE);
}

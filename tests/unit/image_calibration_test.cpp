// Images under software calibration (gamma 2.0 on every channel): each file
// level becomes a device value exactly once on load and turns back exactly
// once on save; matrices written with from() read back as the same levels
// with to(), and a layout change moves the stored values unchanged.
// Calibration is process-wide, so these tests have their own executable; with
// no canvas the display refuses and software takes over.
#include "Color.h"
#include "Image.h"
#include "Matrix.h"
#include "PngFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

using namespace Fovix;

namespace {

class ImageCalibration : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Color::forceSoftwareCalibration(true);
        Color::setGammaValue(2.0, 2.0, 2.0);
    }
    void SetUp() override { ASSERT_EQ(Color::getCalibrationMode(), Color::SOFTWARE_GAMMA_VALUE); }

    std::string path(const std::string& name) const { return folder.path() + "/" + name; }
    FovixTest::TemporaryFolder folder;
};

int deviceByte(int level) { return static_cast<int>(std::sqrt(level / 255.0) * 255 + 0.5); }

const std::vector<png_byte> levels = {0, 1, 2, 17, 64, 100, 128, 180, 200, 254, 255, 33};

}  // namespace

TEST_F(ImageCalibration, LoadingCalibratesEachLevelOnce) {
    PngFiles::write8(path("levels.png"), 4, 3, 1, levels);
    const Image img(path("levels.png"));
    const auto* stored = static_cast<const unsigned char*>(img.getBitmapPtr());
    // top file row = last stored row; 4 wide: no padding
    EXPECT_EQ(stored[2 * 4 + 0], deviceByte(0));
    EXPECT_EQ(stored[2 * 4 + 3], deviceByte(17));
    EXPECT_EQ(stored[1 * 4 + 0], deviceByte(64));
    EXPECT_EQ(stored[1 * 4 + 0], 128);  // not 180, which a second calibration gives
    EXPECT_EQ(stored[0 * 4 + 3], deviceByte(33));
    // getPix builds its colour through the calibration, so getR of it gives
    // back the stored device value (its definition is unchanged)
    EXPECT_NEAR(img.getPix(0, 1).getR(), 128 / 255.0, 1e-12);
}

class ImageCalibrationLayouts : public ImageCalibration, public testing::WithParamInterface<int> {};

TEST_P(ImageCalibrationLayouts, LoadThenSaveKeepsTheFileLevels) {
    const int channels = GetParam();
    std::vector<png_byte> pixels;
    for (int i = 0; i < 4 * 3 * channels; ++i)
        pixels.push_back(static_cast<png_byte>((i * 23 + 5) % 256));
    PngFiles::write8(path("in.png"), 4, 3, channels, pixels);
    Image img(path("in.png"));
    img.save(path("out.png"));
    const Image::PixelComponentsCnt cnt = channels == 1   ? Image::LUMINANCE
                                          : channels == 3 ? Image::RGB
                                                          : Image::RGBA;
    const std::vector<png_byte> written = PngFiles::decodeSimplified(path("out.png"),
                                                                     PngFiles::simplifiedFormat(cnt));
    ASSERT_EQ(written.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_LE(std::abs(written[i] - pixels[i]), 1) << "value " << i;
    // alpha is never calibrated: it comes back exactly
    if (channels == 4) {
        for (size_t i = 3; i < pixels.size(); i += 4)
            EXPECT_EQ(written[i], pixels[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageCalibrationLayouts, testing::Values(1, 3, 4));

TEST_F(ImageCalibration, ConvertingForthAndBackRestoresLevels) {
    Image img(16, 16, Image::RGB, Image::UBYTE);
    auto* bytes = static_cast<unsigned char*>(img.getBitmapPtr());
    for (int i = 0; i < img.getBitmapBytes(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    const Image before = img.dup();
    img.convertColorCalibration(true);
    bytes = static_cast<unsigned char*>(img.getBitmapPtr());
    EXPECT_EQ(bytes[64], deviceByte(64));
    img.convertColorCalibration(false);
    const auto* original = static_cast<const unsigned char*>(before.getBitmapPtr());
    for (int i = 0; i < img.getBitmapBytes(); ++i)
        EXPECT_LE(std::abs(static_cast<const unsigned char*>(img.getBitmapPtr())[i] - original[i]), 1);
}

TEST_F(ImageCalibration, SavingLeavesTheImageAlone) {
    Image img(2, 1, Image::RGB, Image::UBYTE);
    img.pix(0, 0, Color(0.25));  // device value 0.5
    img.save(path("quarter.png"));
    EXPECT_EQ(static_cast<const unsigned char*>(img.getBitmapPtr())[0], 128);
    const std::vector<png_byte> file = PngFiles::decodeSimplified(path("quarter.png"), PNG_FORMAT_RGB);
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(file[0], 64);  // the level 0.25, once
}

// The device value a level gets under gamma 2.0, as the byte store keeps it,
// and the level that byte reads back as.
double storedLevel(double level) { return std::pow(std::round(std::sqrt(level) * 255) / 255, 2.0); }

TEST_F(ImageCalibration, MatricesReadBackTheLevelsWritten) {
    Matrix gray(1, 3), r(1, 3), g(1, 3), b(1, 3), a(1, 3);
    const double values[3] = {0.25, 0.5, 0.75};
    for (int j = 1; j <= 3; ++j) {
        gray(1, j) = values[j - 1];
        r(1, j) = values[j - 1];
        g(1, j) = values[3 - j];
        b(1, j) = values[j - 1] / 2;
        a(1, j) = values[3 - j] / 3;
    }
    Image l, rgb, rgba;
    l.from(gray);
    rgb.from(r, g, b);
    rgba.from(r, g, b, a);
    Matrix gray2, r3, g3, b3, r4, g4, b4, a4;
    l.to(gray2);
    rgb.to(r3, g3, b3);
    rgba.to(r4, g4, b4, a4);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_DOUBLE_EQ(gray2(1, j), storedLevel(gray(1, j))) << j;
        EXPECT_NEAR(gray2(1, j), gray(1, j), 0.004) << j;
        for (const Matrix* m : {&r3, &r4})
            EXPECT_DOUBLE_EQ((*m)(1, j), storedLevel(r(1, j))) << j;
        for (const Matrix* m : {&g3, &g4})
            EXPECT_DOUBLE_EQ((*m)(1, j), storedLevel(g(1, j))) << j;
        for (const Matrix* m : {&b3, &b4})
            EXPECT_DOUBLE_EQ((*m)(1, j), storedLevel(b(1, j))) << j;
        // alpha is never calibrated
        EXPECT_EQ(a4(1, j), std::round(a(1, j) * 255) / 255) << j;
    }
}

struct LayoutChange {
    Image::PixelComponentsCnt from, to;
};

class ImageCalibrationConvert : public ImageCalibration, public testing::WithParamInterface<LayoutChange> {};

// Every stored value moves as it is: grey fills red, green and blue, red
// becomes grey, alpha comes in as 1.0 and goes out.
TEST_P(ImageCalibrationConvert, LayoutChangesKeepTheStoredValues) {
    const LayoutChange change = GetParam();
    for (const Image::PixelComponentsPrecision prec : {Image::UBYTE, Image::FLOAT}) {
        Image img(3, 2, change.from, prec);
        const int inChannels = Image::PixCompSize_[change.from];
        const int outChannels = Image::PixCompSize_[change.to];
        const auto stored = [&](int x, int y, int channel) {
            return static_cast<unsigned char>(186 + 7 * x + 19 * y + 3 * channel);
        };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * img.getLineValues() + x * inChannels;
                for (int k = 0; k < inChannels; ++k) {
                    if (prec == Image::UBYTE)
                        static_cast<unsigned char*>(img.getBitmapPtr())[at + k] = stored(x, y, k);
                    else
                        static_cast<float*>(img.getBitmapPtr())[at + k] = stored(x, y, k) / 255.0f;
                }
            }
        img.convert(change.to);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < outChannels; ++k) {
                    const int source = inChannels == 1 || outChannels == 1 ? 0 : k;
                    const int expected = k == 3 ? 255 : stored(x, y, source);
                    const std::size_t at = static_cast<std::size_t>(y) * img.getLineValues() + x * outChannels + k;
                    if (prec == Image::UBYTE)
                        EXPECT_EQ(static_cast<const unsigned char*>(img.getBitmapPtr())[at], expected)
                            << x << "," << y << " channel " << k;
                    else
                        EXPECT_EQ(static_cast<const float*>(img.getBitmapPtr())[at], expected / 255.0f)
                            << x << "," << y << " channel " << k << " (float)";
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageCalibrationConvert,
                         testing::Values(LayoutChange{Image::RGB, Image::RGBA},
                                         LayoutChange{Image::RGBA, Image::RGB},
                                         LayoutChange{Image::RGBA, Image::LUMINANCE},
                                         LayoutChange{Image::LUMINANCE, Image::RGB},
                                         LayoutChange{Image::LUMINANCE, Image::RGBA}));

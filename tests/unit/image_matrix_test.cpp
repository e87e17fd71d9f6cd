// Exchanging image pixels with matrices, one matrix per channel.
#include "Exception.h"
#include "Image.h"
#include "Matrix.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Fovix;

namespace {

// Every error of these operations is raised on behalf of Image.
void expectError(const std::function<void()>& action, const std::string& title, const std::string& message) {
    FovixTest::expectException(action, typeid(Image), title, message);
}

// rows x cols with element (i, j) = (10 * i + j) / 255.
Matrix levels(int rows, int cols, int offset = 0) {
    // offset shifts every level so that several channel matrices differ, and indices run from 1,
    // matching how Matrix is addressed here.
    Matrix m(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m(i, j) = (10 * i + j + offset) / 255.0;
    return m;
}

}  // namespace

TEST(ImageFromMatrix, SizesAnEmptyImageRowsDownColumnsAcross) {
    const Matrix gray = levels(3, 2);
    Image img;
    // An empty image takes its height from the rows and its width from the columns and becomes
    // LUMINANCE bytes. Element (i, j) becomes pixel (j - 1, i - 1), so gray(1, 2) is pixel (1, 0).
    img.from(gray);
    EXPECT_EQ(img.getWidth(), 2);
    EXPECT_EQ(img.getHeight(), 3);
    EXPECT_EQ(img.getPixelComponents(), Image::LUMINANCE);
    EXPECT_EQ(img.getPrecision(), Image::UBYTE);
    EXPECT_EQ(img.getPix(1, 0), Color(gray(1, 2)));
    EXPECT_EQ(img.getPix(0, 2), Color(gray(3, 1)));
}

TEST(ImageFromMatrix, WritesIntoAnImageOfTheSameSizeWhateverItsLayout) {
    Image img(2, 3, Image::RGB, Image::UBYTE);
    img.from(levels(3, 2));
    EXPECT_EQ(img.getPixelComponents(), Image::RGB);
    // Pixel (1, 2) comes from element (3, 2), which is 32/255.
    EXPECT_EQ(img.getPix(1, 2), Color(32 / 255.0));  // grey: red, green and blue alike

    Image other(4, 4, Image::RGB, Image::UBYTE);
    // An allocated image of another size is refused by both the one-matrix form and the
    // three-matrix form.
    expectError([&] { other.from(levels(3, 2)); }, "Memory Error", "Image has been allocated.");
    expectError([&] { other.from(levels(3, 2), levels(3, 2), levels(3, 2)); }, "Memory Error",
                "Image has been allocated.");
}

TEST(ImageFromMatrix, SizesAnImageThatARefusedSetLeftEmpty) {
    // The refused set keeps width 4 and height 3 stored, with no buffer.
    Image img;
    expectError([&] { img.set(4, 3, static_cast<Image::PixelComponentsCnt>(7), Image::UBYTE); }, "FORMAT ERROR",
                "The specified pixel component is illegal");
    ASSERT_FALSE(img.hasInstance());
    img.from(levels(3, 4));
    EXPECT_TRUE(img.hasInstance());
    EXPECT_EQ(img.getPixelComponents(), Image::LUMINANCE);
    // Pixel (3, 2) comes from element (3, 4), which is 34/255.
    EXPECT_EQ(img.getPix(3, 2), Color(34 / 255.0));
}

TEST(ImageFromMatrix, ThreeAndFourMatricesGiveRgbAndRgba) {
    Image rgb;
    rgb.from(levels(2, 3), levels(2, 3, 100), levels(2, 3, 200));
    EXPECT_EQ(rgb.getPixelComponents(), Image::RGB);
    // Pixel (2, 1) reads element (1, 3) of each matrix: 13 plus offsets 10, 110 and 210 gives 23,
    // 123 and 223.
    EXPECT_EQ(rgb.getPix(2, 1), Color(23 / 255.0, 123 / 255.0, 223 / 255.0, 1));

    Image rgba;
    rgba.from(levels(2, 3), levels(2, 3, 1), levels(2, 3, 2), levels(2, 3, 50));
    EXPECT_EQ(rgba.getPixelComponents(), Image::RGBA);
    // Element (1, 1) with offsets 0, 1, 2 and 50 gives 11, 12, 13 and 61.
    EXPECT_EQ(rgba.getPix(0, 0), Color(11 / 255.0, 12 / 255.0, 13 / 255.0, 61 / 255.0));

    Image img;
    // A size mismatch in any matrix, even the last one, is refused before the image is sized, so
    // the image stays empty.
    expectError([&] { img.from(levels(2, 3), levels(2, 3), levels(3, 3)); }, "Format Error",
                "Matrix sizes are defferent between each color.");
    expectError([&] { img.from(levels(2, 3), levels(2, 3), levels(2, 3), levels(2, 2)); }, "Format Error",
                "Matrix sizes are defferent between each color.");
    EXPECT_FALSE(img.hasInstance());
}

TEST(ImageToMatrix, SizesEmptyMatricesAndReusesOnesOfTheImagesSize) {
    Image img;
    img.from(levels(3, 4));
    Matrix gray;
    // Empty matrices are sized to rows = height and cols = width, the reverse of from.
    img.to(gray);
    ASSERT_EQ(gray.getRows(), 3);
    ASSERT_EQ(gray.getCols(), 4);
    const Matrix expected = levels(3, 4);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_DOUBLE_EQ(gray(i, j), expected(i, j));

    Matrix same(3, 4);
    const double* storage = &same(1, 1);
    // A matrix already of the image's size keeps its storage, and its elements are overwritten in
    // place.
    img.to(same);
    EXPECT_EQ(&same(1, 1), storage);
    EXPECT_DOUBLE_EQ(same(3, 4), 34 / 255.0);

    Matrix other(4, 3);
    // A 4x3 matrix for a 3x4 image is refused rather than resized.
    expectError([&] { img.to(other); }, "Memory Error", "Target matrix has been allocated.");
}

TEST(ImageToMatrix, ChannelsGoToTheirMatrices) {
    Image rgba(2, 1, Image::RGBA, Image::UBYTE);
    rgba.pix(1, 0, Color(0.2, 0.4, 0.6, 0.8));
    Matrix r, g, b, a;
    // Each channel of pixel (x, y) goes to element (y + 1, x + 1) of its matrix. Pixel (0, 0) was
    // never written, and its alpha reads 1.0.
    rgba.to(r, g, b, a);
    EXPECT_DOUBLE_EQ(r(1, 2), 51 / 255.0);
    EXPECT_DOUBLE_EQ(g(1, 2), 102 / 255.0);
    EXPECT_DOUBLE_EQ(b(1, 2), 153 / 255.0);
    EXPECT_DOUBLE_EQ(a(1, 2), 204 / 255.0);
    EXPECT_DOUBLE_EQ(a(1, 1), 1.0);

    Image rgb(2, 2, Image::RGB, Image::UBYTE);
    rgb.clear(Color(0, 1, 0, 1));
    Matrix r3, g3, b3;
    rgb.to(r3, g3, b3);
    EXPECT_DOUBLE_EQ(g3(2, 2), 1.0);
    EXPECT_DOUBLE_EQ(r3(2, 2), 0.0);
}

TEST(ImageToMatrix, RefusesMismatchedLayoutsEmptyImagesAndUnequalMatrices) {
    Image rgb(2, 2, Image::RGB, Image::UBYTE);
    Matrix one, two, three, four;
    // The number of matrices must match the channel count, so one or four matrices are refused for
    // an RGB image.
    expectError([&] { rgb.to(one); }, "Argument Error", "Color types of Image and Matrix were not matched.");
    expectError([&] { rgb.to(one, two, three, four); }, "Argument Error",
                "Color types of Image and Matrix were not matched.");
    Image empty;  // RGB until it has a buffer
    expectError([&] { empty.to(one, two, three); }, "Memory Error", "Image had not allocated.");
    Matrix sized(2, 2);
    // Mixing empty matrices with one already sized is refused as a size mismatch, and the empty
    // ones stay unallocated.
    expectError([&] { rgb.to(one, sized, three); }, "Format Error",
                "Matrix sizes are defferent between each color.");
    EXPECT_FALSE(one.has_instance());
}

// Texture sizes by context: non-power-of-two where OpenGL 2.0 or
// ARB_texture_non_power_of_two offers it, else the next powers of two; the
// picture is exact either way. Mesa's overrides give an OpenGL 1.4 context.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <string>
#include <vector>

using FovixTest::runProgram;
using FovixTest::testProgram;

namespace {

// One context to try: the environment given to the probe program, and the text its output must
// hold after "version ", "npot-extension " and "texture ". The texture is the size of the 300 x
// 200 image's texture, as width and height.
struct Probe {
    std::vector<std::string> env;
    std::string version;
    std::string extension;
    std::string texture;
};

class ImageTextureSize : public testing::TestWithParam<Probe> {};

}  // namespace

// The probe is a separate process, so the Mesa overrides in p.env apply to the context it creates.
// The version is matched with find, so "4." accepts any 4.x. The texture line must end with a
// newline, so "300 200" cannot match inside a longer number. Every context must report 0 wrong
// pixels.
TEST_P(ImageTextureSize, ThePictureIsExactWhateverTheTextureSize) {
    const Probe& p = GetParam();
    const auto result = runProgram(testProgram("image_texture_probe"), {}, p.env);
    ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
    EXPECT_NE(result.output.find("version " + p.version), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("npot-extension " + p.extension), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("texture " + p.texture + "\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("wrong-pixels 0\n"), std::string::npos) << result.output;
}

// Without the non-power-of-two extension on a 1.4 context, each side goes up to the next power of
// two: 300 becomes 512 and 200 becomes 256. With the extension, or on 4.x, the texture keeps the
// image's 300 x 200.
INSTANTIATE_TEST_SUITE_P(Contexts, ImageTextureSize,
                         testing::Values(Probe{{}, "4.", "1", "300 200"},
                                         Probe{{"MESA_GL_VERSION_OVERRIDE=1.4"}, "1.4", "1", "300 200"},
                                         Probe{{"MESA_GL_VERSION_OVERRIDE=1.4",
                                                "MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two"},
                                               "1.4",
                                               "0",
                                               "512 256"}));

#include "Image.h"

#include "Exception.h"
#include "File.h"
#include "Internal/ImageFormats.h"

#include <cstring>
#include <typeinfo>

namespace Fovix {

namespace {

bool softwareCalibration() {
    const auto mode = Color::getCalibrationMode();
    return mode == Color::SOFTWARE_GAMMA_VALUE || mode == Color::SOFTWARE_GAMMA_TABLE;
}

}  // namespace

// PNG is the only format: the text after the last "." must be exactly "png".
void Image::chooseFormat(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot || std::strcmp(dot + 1, "png") != 0)
        throw Exception(typeid(Image), "File Type Error", "Specified image type is not supported.");
}

void Image::load(const std::string& path) { load(path.c_str()); }

void Image::load(const char* path) {
    release();
    chooseFormat(path);
    {
        IMAGE_FORMATS::PNG_BRIDGE bridge;
        bridge.load(File::decodePath(path).c_str(), this);
    }
    // The file holds levels; under software calibration the buffer holds
    // device values, each level converted exactly once.
    if (softwareCalibration())
        convertColorCalibration(true);
}

void Image::save(const std::string& path) const { save(path.c_str()); }

void Image::save(const char* path) const {
    if (!haveBitmap)
        throw Exception(typeid(*this), "Memory Error", "Image does not have its instance.");
    // Under software calibration the file gets levels: each device value is
    // turned back exactly once.
    Image levels;
    const Image* source = this;
    if (softwareCalibration()) {
        levels.from(*this);
        levels.convertColorCalibration(false);
        source = &levels;
    }
    chooseFormat(path);
    IMAGE_FORMATS::PNG_BRIDGE bridge;
    // The bridge reads the buffer only.
    bridge.save(File::decodePath(path).c_str(), const_cast<Image*>(source));
}

}  // namespace Fovix

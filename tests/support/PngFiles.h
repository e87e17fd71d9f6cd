// PNG files for the image tests, written and decoded with libpng directly.
#ifndef FOVIX_TEST_PNG_FILES_H
#define FOVIX_TEST_PNG_FILES_H

#include "Image.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace PngFiles {

// A PNG as libpng writes it: rows packed as the file stores them (16-bit
// samples big-endian, sub-byte samples packed from the high bits).
struct Layout {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette image
    bool hasTransparentColour = false;   // tRNS of a grey or RGB image
    png_color_16 transparentColour{};
    std::vector<std::vector<png_byte>> rows;
};

inline void write(const std::string& path, const Layout& layout) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed to write " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.hasTransparentColour)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&layout.transparentColour));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// An 8-bit file of the image layout's colour type with the given top-down rows.
inline void write8(const std::string& path, int width, int height, int channels,
                   const std::vector<png_byte>& topDownPixels) {
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                       : channels == 3 ? PNG_COLOR_TYPE_RGB
                                       : PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < height; ++y)
        layout.rows.emplace_back(topDownPixels.begin() + y * width * channels,
                                 topDownPixels.begin() + (y + 1) * width * channels);
    write(path, layout);
}

// The file decoded by libpng's simplified API into 8-bit samples of format
// (PNG_FORMAT_GRAY, _RGB or _RGBA), top row first; 16-bit samples are taken
// as sRGB-encoded like 8-bit ones. Empty when libpng refuses the file.
inline std::vector<png_byte> decodeSimplified(const std::string& path, png_uint_32 format,
                                              png_uint_32* width = nullptr, png_uint_32* height = nullptr) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = format;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    if (width)
        *width = image.width;
    if (height)
        *height = image.height;
    return pixels;
}

// The image's channel bytes, top row first, without row padding.
inline std::vector<png_byte> topDownBytes(const Fovix::Image& img) {
    const int channels = Fovix::Image::PixCompSize_[img.getPixelComponents()];
    const int w = static_cast<int>(img.getWidth()), h = static_cast<int>(img.getHeight());
    const auto* buffer = static_cast<const png_byte*>(img.getBitmapPtr());
    std::vector<png_byte> out;
    for (int y = 0; y < h; ++y) {
        const png_byte* row = buffer + static_cast<size_t>(h - 1 - y) * img.getLineBytes();
        out.insert(out.end(), row, row + w * channels);
    }
    return out;
}

inline png_uint_32 simplifiedFormat(Fovix::Image::PixelComponentsCnt cnt) {
    return cnt == Fovix::Image::LUMINANCE ? PNG_FORMAT_GRAY
           : cnt == Fovix::Image::RGB     ? PNG_FORMAT_RGB
                                          : PNG_FORMAT_RGBA;
}

}  // namespace PngFiles

#endif

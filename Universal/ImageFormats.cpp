/*
 * Moves images between PNG files (or an in-memory string) and an Image's byte buffer through
 * libpng. Loading opens the file, checks its 4-byte signature, builds libpng's read structures,
 * then reads the header with transformations that yield 8-bit grey, RGB or RGBA. It sizes the
 * image to match and lets libpng write the rows straight into the buffer through a table of row
 * pointers. Saving writes into a temporary file beside the target, then flushes, closes and
 * renames it over the target; the destructor deletes a temporary that never got renamed. libpng
 * errors longjmp into the small guarded functions, which return false, and failReading or
 * failWriting then free the structures, close the file and throw.
 */
#include "Internal/ImageFormats.h"

#include "Exception.h"
#include "SyncedFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <filesystem>
#include <system_error>
#endif

namespace Fovix {
namespace IMAGE_FORMATS {

// Records the byte buffer pointer, row stride, layout and precision as they are now, so it must
// run after the image's buffer exists in its final shape.
void IMAGE_FORMAT::readTargetMemoryAlignment(Image* image) {
    target = image->bitmapUB.get();
    targetLineBytes = image->lineBytes;
    targetPixcomp = image->pixcomp;
    targetPixprec = image->pixprec;
}

namespace {

// Puts the finished file in place of `to`, replacing a file that is there.
bool replaceFile(const std::string& from, const char* to) {
#ifdef _WIN32
    std::error_code error;  // std::rename does not replace on Windows
    // The error_code overload reports failure through error instead of throwing.
    std::filesystem::rename(from, to, error);
    return !error;
#else
    return std::rename(from.c_str(), to) == 0;
#endif
}

// The functions below hold the setjmp frames for libpng's errors. They hold no
// object with a destructor and read nothing written after setjmp once a jump
// has come back, so the longjmp from libpng is well defined.

struct ReadLayout {
    png_uint_32 width;
    png_uint_32 height;
    int channels;
    int bitDepth;
    png_size_t rowBytes;
};

// Reads the header and sets the transformations that turn every PNG into
// 8-bit grey, RGB or RGBA.
bool readHeaderGuarded(png_structp png, png_infop info, std::FILE* file, ReadLayout* layout) {
    // setjmp returns nonzero only when libpng longjmps back on an error.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // check_before_read has already consumed the four signature bytes.
    png_set_sig_bytes(png, 4);
    png_read_info(png, info);

    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // After these transformations, palette gives 3 channels (4 with tRNS), grey below 8 bits gives
    // 8-bit grey, and grey with tRNS gains alpha and then becomes RGBA.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_tRNS_to_alpha(png);
    // Reduces 16-bit channels to 8 bits, so every accepted file ends up at 8 bits.
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (colorType == PNG_COLOR_TYPE_GRAY && transparency))
        png_set_gray_to_rgb(png);
    // Needed so that png_read_image delivers complete rows for interlaced files too.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->channels = png_get_channels(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRowsGuarded(png_structp png, png_bytepp rows, png_infop endInfo) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Each row lands directly in the image buffer through the row pointer table.
    png_read_image(png, rows);
    png_read_end(png, endInfo);
    return true;
}

// libpng's output into a string, for encode. A failure to grow it becomes
// libpng's own error, raised outside the handler.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    bool grown = true;
    try {
        static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        grown = false;
    }
    if (!grown)
        png_error(png, "out of memory");
}

// Memory output has nothing to flush, but png_set_write_fn takes a flush callback.
void flushNothing(png_structp) {}

// Writes to `file`, or into `memory` when it is given.
bool writeGuarded(png_structp png, png_infop info, std::FILE* file, std::string* memory, png_uint_32 width,
                  png_uint_32 height, int colorType, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (memory)
        png_set_write_fn(png, memory, appendToString, flushNothing);
    else
        png_init_io(png, file);
    // Always 8 bits per channel and not interlaced.
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// Row i of the file (0 = top) is stored row height - 1 - i of the buffer.
std::vector<png_bytep> rowTable(unsigned char* target, int lineBytes, png_uint_32 height) {
    // Example: height 3 maps file row 0 to stored row 2, at target + 2 * lineBytes; lineBytes
    // includes the row padding, so the pointers follow the buffer's stride.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = target + static_cast<std::size_t>(height - 1 - i) * lineBytes;
    return rows;
}

}  // namespace

PNG_BRIDGE::~PNG_BRIDGE() {
    // temporaryPath is cleared only after a successful rename, so a failed save's temporary file
    // is removed here.
    destroyStructures();
    close();
    if (!temporaryPath.empty())
        std::remove(temporaryPath.c_str());
}

void PNG_BRIDGE::destroyStructures() {
    // A null png means nothing was created or it was already destroyed, so repeated calls are
    // harmless.
    if (!png)
        return;
    // The destroy call must match how the structures were made; only reading owns endInfo.
    if (writing)
        png_destroy_write_struct(&png, &info);
    else
        png_destroy_read_struct(&png, &info, &endInfo);
    png = nullptr;
    info = endInfo = nullptr;
}

void PNG_BRIDGE::open(const char* path, const char* mode) {
    if (opened)
        return;
    file = std::fopen(path, mode);
    if (!file)
        throw Exception(typeid(*this), "FILE ACCESS ERROR", "Failed to open the requested file.");
    opened = true;
}

void PNG_BRIDGE::close() {
    if (opened)
        std::fclose(file);
    file = nullptr;
    opened = false;
}

// ---- reading --------------------------------------------------------------------------

void PNG_BRIDGE::failReading() {
    destroyStructures();
    close();
    throw Exception(typeid(*this), "FILE FORMAT ERROR", "The requested file is not PNG.");
}

void PNG_BRIDGE::load(const char* path, Image* image) {
    // Header, signature and structures must come before read(), which relies on png, info and
    // endInfo.
    open(path, "rb");
    check_before_read();
    read(image);
    destroyStructures();
    close();
}

void PNG_BRIDGE::check_before_read() {
    png_byte signature[4];
    if (std::fread(signature, 1, 4, file) != 4 || png_sig_cmp(signature, 0, 4) != 0)
        failReading();
    writing = false;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        failReading();
    info = png_create_info_struct(png);
    // endInfo is only attempted once info exists.
    endInfo = info ? png_create_info_struct(png) : nullptr;
    if (!info || !endInfo)
        failReading();
}

void PNG_BRIDGE::read(Image* image) {
    ReadLayout layout{};
    if (!readHeaderGuarded(png, info, file, &layout))
        failReading();
    // Indexed by channel count after the transformations; entries 0 and 2 are never used, because
    // fits rejects those counts.
    const Image::PixelComponentsCnt layouts[5] = {Image::LUMINANCE, Image::LUMINANCE, Image::RGB, Image::RGB,
                                                  Image::RGBA};
    // Rows must be packed: an RGB image 5 wide needs rowBytes 15, so libpng fills 15 bytes and
    // leaves the buffer's padding byte alone.
    const bool fits = layout.bitDepth == 8 &&
                      (layout.channels == 1 || layout.channels == 3 || layout.channels == 4) &&
                      layout.rowBytes == static_cast<png_size_t>(layout.width) * layout.channels;
    if (!fits)
        failReading();

    // set() makes a fresh buffer, which works because Image::load released the old one first.
    image->set(static_cast<long>(layout.width), static_cast<long>(layout.height), layouts[layout.channels],
               Image::UBYTE);
    readTargetMemoryAlignment(image);
    std::vector<png_bytep> rows = rowTable(target, targetLineBytes, layout.height);
    if (!readRowsGuarded(png, rows.data(), endInfo)) {
        // Drops the partly read buffer, so a failed load leaves the image empty.
        image->release();
        failReading();
    }
}

// ---- writing --------------------------------------------------------------------------

void PNG_BRIDGE::failWriting() {
    destroyStructures();
    close();
    throw Exception(typeid(*this), "FILE FORMAT ERROR", "The requested data is not able to be put as a PNG file.");
}

void PNG_BRIDGE::openTemporaryBeside(const std::string& path) {
    if (opened)
        return;
    // Calls the namespace-level helper, not this member; it reports failure with a negative
    // descriptor.
    const int fd = Fovix::openTemporaryBeside(path, temporaryPath);
    if (fd >= 0) {
        file = fdopen(fd, "wb");
        if (file) {
            opened = true;
            return;
        }
        ::close(fd);
    }
    throw Exception(typeid(*this), "FILE ACCESS ERROR", "Failed to open the requested file.");
}

void PNG_BRIDGE::save(const char* path, Image* image) {
    openTemporaryBeside(path);
    prepare_before_write();
    write(image);
    destroyStructures();
    // Buffered write errors only show up at flush or close, so both are checked before the file
    // may replace the target.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    opened = false;
    // temporaryPath is still set, so the destructor removes the incomplete file.
    if (!flushed || !closed)
        failWriting();
    if (!replaceFile(temporaryPath, path))
        throw Exception(typeid(*this), "FILE ACCESS ERROR", "Failed to open the requested file.");
    // Clearing it stops the destructor from deleting the file that now sits at path.
    temporaryPath.clear();
}

void PNG_BRIDGE::prepare_before_write() {
    writing = true;
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        failWriting();
    info = png_create_info_struct(png);
    if (!info)
        failWriting();
}

void PNG_BRIDGE::write(Image* image) { writeRows(image, nullptr); }

// Encodes into memory: no file is opened, so file stays null and writeGuarded uses the string
// writer.
std::string PNG_BRIDGE::encode(Image* image) {
    std::string bytes;
    prepare_before_write();
    writeRows(image, &bytes);
    destroyStructures();
    return bytes;
}

void PNG_BRIDGE::writeRows(Image* image, std::string* memory) {
    readTargetMemoryAlignment(image);
    // Only byte buffers can be written; a null target means the image has no buffer.
    if (targetPixprec == Image::FLOAT || !target)
        failWriting();
    const int colorTypes[3] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    // Sizes come from the image, and the row table uses the stride recorded from it.
    const png_uint_32 width = static_cast<png_uint_32>(image->getWidth());
    const png_uint_32 height = static_cast<png_uint_32>(image->getHeight());
    std::vector<png_bytep> rows = rowTable(target, targetLineBytes, height);
    if (!writeGuarded(png, info, file, memory, width, height, colorTypes[targetPixcomp], rows.data()))
        failWriting();
}

}  // namespace IMAGE_FORMATS
}  // namespace Fovix

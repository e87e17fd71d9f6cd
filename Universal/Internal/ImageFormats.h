#ifndef FOVIX_IMAGE_FORMATS_H
#define FOVIX_IMAGE_FORMATS_H

#include "Image.h"

#include <cstdio>
#include <string>

// libpng's handles, declared here so that this header does not need png.h.
struct png_struct_def;
struct png_info_def;

namespace Fovix {
namespace IMAGE_FORMATS {

// A bridge between an image file format and the image buffer. One bridge
// serves one load or one save and is destroyed right after it.
class IMAGE_FORMAT {
public:
    virtual ~IMAGE_FORMAT() = default;
    virtual void load(const char* path, Image* image) = 0;
    virtual void save(const char* path, Image* image) = 0;

protected:
    // Copies the buffer pointer and row layout of image into the fields below.
    void readTargetMemoryAlignment(Image* image);

    unsigned char* target = nullptr;
    int targetLineBytes = 0;
    Image::PixelComponentsCnt targetPixcomp = Image::RGB;
    Image::PixelComponentsPrecision targetPixprec = Image::UBYTE;
};

// PNG files through libpng, 8 bits per channel.
//
// Loading asks libpng to turn every kind of PNG into the nearest image layout:
// grey (any bit depth) gives LUMINANCE; RGB and palette images give RGB; grey
// with alpha, RGBA, and any image with a transparency chunk give RGBA; 16-bit
// channels are scaled to 8 bits; interlaced files are de-interlaced. Rows move
// between the file and the image buffer in place: the top row of the file is
// the last stored row of the buffer.
//
// Saving writes to a temporary file beside the requested one and renames it
// over that name only when the whole file is written, so a failed save leaves
// no partial file behind.
//
// libpng reports its errors by longjmp; the jumps stay inside small functions
// that hold no object with a destructor, and become Exceptions outside them.
class PNG_BRIDGE : public IMAGE_FORMAT {
public:
    PNG_BRIDGE() = default;
    ~PNG_BRIDGE() override;
    PNG_BRIDGE(const PNG_BRIDGE&) = delete;
    PNG_BRIDGE& operator=(const PNG_BRIDGE&) = delete;

    // open, check_before_read, read; then the read structures are destroyed.
    void load(const char* path, Image* image) override;
    // Opens a temporary file beside path, prepare_before_write, write, then
    // renames the finished file to path.
    void save(const char* path, Image* image) override;
    // The PNG file of a UBYTE image as bytes, for a caller that writes them
    // itself: "FILE FORMAT ERROR" as write.
    std::string encode(Image* image);

    // Opens the file unless one is open already: "FILE ACCESS ERROR".
    void open(const char* path, const char* mode);
    void close();
    // Checks the signature and reads the header: "FILE FORMAT ERROR".
    void check_before_read();
    // Gives image the file's size and layout and reads every row into it.
    void read(Image* image);
    // Creates the write structures and binds them to the open file.
    void prepare_before_write();
    // Writes header and rows of a UBYTE image: "FILE FORMAT ERROR" otherwise.
    void write(Image* image);

private:
    void destroyStructures();
    void failReading();
    void failWriting();
    void openTemporaryBeside(const std::string& path);
    void writeRows(Image* image, std::string* memory);

    std::FILE* file = nullptr;
    bool opened = false;
    png_struct_def* png = nullptr;
    png_info_def* info = nullptr;
    png_info_def* endInfo = nullptr;
    bool writing = false;
    std::string temporaryPath;  // the file being written, until it is renamed
};

}  // namespace IMAGE_FORMATS
}  // namespace Fovix

#endif

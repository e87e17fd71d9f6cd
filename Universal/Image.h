#ifndef FOVIX_IMAGE_H
#define FOVIX_IMAGE_H

#include "Color.h"
#include "Drawable.h"
#include "ImageManipulator.h"
#include "Point.h"
#include "Rectangle.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace Fovix {

class APIImageProperties;
class Canvas;
class Matrix;
namespace IMAGE_FORMATS {
class IMAGE_FORMAT;
}

// An off-screen picture held in main memory.
//
//   Image img(320, 240, Image::RGBA, Image::UBYTE);   // opaque black
//   img.clear(Color::gray);
//   img.oval(Rectangle(0, 0, 319, 239), Color(1, 0, 0, 0.5));
//   img.pix(10, 20, Color::white);
//   img.save("%USER_DOCUMENTS%shot%TIME_.png");
//   img.quicken(true);                                 // draw from a texture
//   img.centering().draw();
//
// The buffer is laid out as OpenGL takes it, so drawing, texture upload and
// read-back pass it unchanged: stored rows run bottom row first (image row y,
// counted from the top, is stored row height - 1 - y), channels are
// interleaved red, green, blue, alpha, and every stored row is padded to a
// multiple of 4 bytes (lineBytesAlingnment_). Pixel coordinates count from 0
// at the top-left pixel with y downwards.
//
// Single pixels go through one writer and one reader chosen for the image's
// layout and precision when its buffer is made (ImageManipulator), so the
// per-pixel path tests nothing. The pixel operations are const: they change
// pixels, not the image's shape.
//
// Images are not copied by assignment or copy construction; copy them with
// from(), dup() or duplicate(). They can be moved: the moved-from image is
// left empty.
class Image : public Drawable {
public:
    enum PixelComponentsCnt { LUMINANCE = 0, RGB = 1, RGBA = 2 };
    enum PixelComponentsPrecision { UBYTE = 0, FLOAT = 1 };

    // Channels per pixel by layout: {1, 3, 4}.
    static const int PixCompSize_[3];
    // Bytes per channel value by precision: {1, 4}.
    static const int PixPrecSize_[2];
    // Every stored row is a multiple of this many bytes.
    static int lineBytesAlingnment_;

    // ---- construction ------------------------------------------------------

    Image();  // no buffer: 0 x 0, RGB, UBYTE
    Image(long width, long height, PixelComponentsCnt cnt, PixelComponentsPrecision prec);
    Image(long width, long height, PixelComponentsPrecision prec);  // RGB
    Image(const Rectangle& r, PixelComponentsCnt cnt, PixelComponentsPrecision prec);
    Image(const Rectangle& r, PixelComponentsPrecision prec);  // RGB
    explicit Image(const char* path);                          // load(path)
    explicit Image(const std::string& path);
    // A deep copy of source (from(source)); the flag changes nothing.
    Image(const Image& source, bool flag);
    ~Image() override;  // release()

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;  // releases what this image held

    // Makes the buffer and clears it to opaque black. Fails with "Memory
    // Error" when the image already has one, with "FORMAT ERROR" for a width
    // or height below 1 or a layout or precision out of range, and with
    // "Memory Error" when the buffer cannot be allocated or its byte count
    // does not fit in 32 bits.
    void set(long width, long height, PixelComponentsCnt cnt, PixelComponentsPrecision prec);
    void set(long width, long height, PixelComponentsPrecision prec);
    // The rectangle's width and height, truncated toward zero.
    void set(const Rectangle& r, PixelComponentsCnt cnt, PixelComponentsPrecision prec);
    void set(const Rectangle& r, PixelComponentsPrecision prec);

    // Drops the texture and the buffer; nothing on an empty image.
    void release();
    // Frees the buffer and resets the shape to 0 x 0, RGB, UBYTE, not
    // quickened. area and targetArea stay as they are.
    void releasebitmap();

    // Becomes a deep copy of source (buffer padding included); an empty
    // source gives an empty image. The copy is not quickened.
    void from(const Image& source);
    Image dup() const;
    Image duplicate() const;

    // ---- queries ---------------------------------------------------------------

    bool hasInstance() const { return haveBitmap; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    double getHcenter() const;  // width / 2 (integer halving) - 0.5
    double getVcenter() const;  // height / 2 (integer halving) - 0.5
    Point getCenter() const;    // (getHcenter(), getVcenter())
    // The buffer (unsigned char* for UBYTE, float* for FLOAT); "Memory Error"
    // without one.
    void* getBitmapPtr() const;

    PixelComponentsCnt getPixelComponents() const { return pixcomp; }
    PixelComponentsPrecision getPrecision() const { return pixprec; }
    bool isQuickened() const { return quickened; }
    int getPixBytes() const { return pixBytes; }          // bytes per pixel
    int getLineBytes() const { return lineBytes; }        // bytes per stored row
    int getBitmapBytes() const { return bitmapBytes; }    // lineBytes * height
    int getLineValues() const { return lineValues; }      // channel values per stored row
    int getBitmapValues() const { return bitmapValues; }  // elements allocated
    // The image's own extent, (0, 0)-(width - 1, height - 1).
    const Rectangle& getArea() const { return area; }
    // Where draw() puts the image; the textured path also takes its size.
    Rectangle& getTargetArea() { return targetArea; }
    const Rectangle& getTargetArea() const { return targetArea; }

    // ---- single pixels -----------------------------------------------------------
    //
    // x from the left, y from the top, both from 0. Outside the image (and on
    // an image without a buffer) they fail with "Out Of Bound Exception".
    // Writers store the colour's stored components as they are; readers build
    // the colour with the Color constructors, so the active calibration
    // applies to what they return.

    void pix(int x, int y, const Color& c) const { pixFunc(*this, x, y, c); }
    // Coordinates rounded with Math::round.
    void pix(double x, double y, const Color& c) const;
    void pix(const Point& p, const Color& c) const;
    Color getPix(int x, int y) const { return getPixFunc(*this, x, y); }

    // ---- drawing into the image --------------------------------------------------
    //
    // These write only pixels inside the image and never fail.

    // Fills the part of region inside the image.
    void rect(const Rectangle& region, const Color& c);
    void fillRect(const Rectangle& region, const Color& c);
    void clear(const Color& c);  // every pixel
    // A one-pixel line, stepping along the longer axis (a slope of exactly 1
    // steps along y).
    void line(double x1, double y1, double x2, double y2, const Color& c) const;
    void line(const Point& p1, const Point& p2, const Color& c) const;
    // The filled ellipse inscribed in box.
    void oval(const Rectangle& box, const Color& c) const;

    // Writes v in [0, 1] as a 16-bit grey level: red gets the high byte of
    // v * 65535, green the low byte, blue 0. y counts stored rows, from the
    // bottom row of the image. For RGB and RGBA images of bytes only (others
    // fail with "Format Error"); outside the image "Out Of Bound Exception".
    void pix_ub_bits_mono_(int x, int y, double v);

    // ---- conversion ------------------------------------------------------------------

    // Changes the layout, keeping size and precision: to LUMINANCE keeps red,
    // from LUMINANCE copies grey into red, green and blue, to RGBA gives alpha
    // 1. The stored values move unchanged, under any calibration.
    // "Memory Error" without a buffer.
    void convert(PixelComponentsCnt cnt);
    // true: passes every stored value once through the active calibration
    // (Color::set_), as a loaded file's levels need. false: the reverse, once
    // through Color::get_, turning device values back into levels. Without
    // software calibration either only limits values to [0, 1].
    void convertColorCalibration(bool on);
    // Each channel value (row padding included) becomes its difference to
    // other, amplified 16 times: bytes d = (this - other) mod 256 give d * 16
    // for d <= 15, else 0; floats d = |this - other| give d * 16, or 256 for
    // d > 15. The images must have the same layout, precision and size
    // ("Format Error").
    Image& operator-=(const Image& other);
    Image& operator-=(Image& other) { return *this -= static_cast<const Image&>(other); }

    // ---- exchange with matrices ---------------------------------------------------------
    //
    // Matrix element (i, j) is pixel (j - 1, i - 1): rows from the top,
    // columns from the left. An empty image is sized from the matrices
    // (LUMINANCE, RGB or RGBA of bytes); one of another size fails with
    // "Memory Error". Values are set through the calibration (Color::set); to()
    // reads the stored values and undoes the calibration once (Color::get), so
    // what from() wrote comes back to the precision of the store:
    //
    //   img.from(levels);
    //   img.to(back);    // back(i, j) is levels(i, j) to the precision of a byte

    void from(const Matrix& gray);
    void from(const Matrix& r, const Matrix& g, const Matrix& b);
    void from(const Matrix& r, const Matrix& g, const Matrix& b, const Matrix& a);
    void to(Matrix& gray) const;
    void to(Matrix& r, Matrix& g, Matrix& b) const;
    void to(Matrix& r, Matrix& g, Matrix& b, Matrix& a) const;

    // ---- on screen -------------------------------------------------------------------------

    // true: makes (or refreshes from the buffer) a texture of the image in the
    // current OpenGL context, so that drawing is one textured quad under the
    // model-view matrix; false: deletes it. The texture is not updated when
    // pixels change until quicken(true) is called again.
    void quicken(bool on);
    // Display::drawImage at targetArea's top-left corner, or at (x, y).
    void draw() const;
    void display() const;
    void draw(double x, double y) const;
    void display(double x, double y) const;
    // Move targetArea: centred on the display's centre, on (x, y), or by (dx, dy).
    Image& centering();
    Image& centering(double x, double y);
    Image& shift(double dx, double dy);

    // ---- files -------------------------------------------------------------------------------

    // Replaces the contents with a PNG file's. The path may carry the tags of
    // File::decodePath; its extension must be exactly "png". Every valid PNG
    // loads: grey gives LUMINANCE, RGB gives RGB, anything with alpha or
    // transparency gives RGBA, at 8 bits per channel.
    void load(const std::string& path);
    void load(const char* path);
    // Writes a UBYTE image as a PNG file. The file appears under its name only
    // when complete: a failed save leaves no file behind.
    void save(const std::string& path) const;
    void save(const char* path) const;

private:
    friend class ImageManipulator;
    friend class Canvas;
    friend class ImageMask;  // draws from the image's texture
    friend class IMAGE_FORMATS::IMAGE_FORMAT;

    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };

    static void chooseFormat(const char* path);
    void allocateBuffer(long width, long height, PixelComponentsCnt cnt, PixelComponentsPrecision prec);
    void fillStoredRegion(int left, int top, int right, int bottom, const Color& c) const;
    void takeBufferOf(Image& other);
    void takeEverythingFrom(Image& other) noexcept;
    void checkAllocatedForConversion() const;
    template <typename Convert>
    void convertStoredValues(PixelComponentsCnt cnt, Convert convert);
    ImageManipulator::StoredReader storedReader() const {
        return ImageManipulator::getstored_[pixcomp + 3 * pixprec];
    }
    void sizeForMatrices(int rows, int cols, PixelComponentsCnt cnt);
    void checkMatrixTarget(Matrix& m) const;
    unsigned char* pixelBytes(int x, int y) const;

    std::unique_ptr<APIImageProperties> api;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelComponentsCnt pixcomp = RGB;
    PixelComponentsPrecision pixprec = UBYTE;
    Rectangle area;
    Rectangle targetArea;
    bool haveBitmap = false;
    bool quickened = false;
    std::unique_ptr<float, FreeDeleter> bitmapF;
    std::unique_ptr<unsigned char, FreeDeleter> bitmapUB;
    std::int32_t pixBytes = 0;
    std::int32_t lineBytes = 0;
    std::int32_t bitmapBytes = 0;
    std::int32_t lineValues = 0;
    std::int32_t bitmapValues = 0;
    ImageManipulator::PixelWriter pixFunc = ImageManipulator::pix_none_;
    ImageManipulator::PixelReader getPixFunc = ImageManipulator::getpix_none_;
};

}  // namespace Fovix

#endif

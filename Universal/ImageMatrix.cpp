// Exchange of image pixels with matrices, one matrix per channel: element
// (i, j) is pixel (j - 1, i - 1).
#include "Image.h"

#include "Exception.h"
#include "Matrix.h"

#include <initializer_list>
#include <typeinfo>

namespace Fovix {

namespace {

bool sameSize(std::initializer_list<const Matrix*> matrices) {
    const Matrix& first = **matrices.begin();
    for (const Matrix* m : matrices)
        if (m->getRows() != first.getRows() || m->getCols() != first.getCols())
            return false;
    return true;
}

}  // namespace

// An empty image takes the matrices' size (whatever size a refused set left
// stored in it); one with a buffer of another size is refused.
void Image::sizeForMatrices(int rows, int cols, PixelComponentsCnt cnt) {
    if (haveBitmap && width == cols && height == rows)
        return;
    if (haveBitmap)
        throw Exception(typeid(*this), "Memory Error", "Image has been allocated.");
    set(cols, rows, cnt, UBYTE);
}

void Image::from(const Matrix& gray) {
    sizeForMatrices(gray.getRows(), gray.getCols(), LUMINANCE);
    Color c;
    for (int i = 1; i <= gray.getRows(); ++i)
        for (int j = 1; j <= gray.getCols(); ++j)
            pix(j - 1, i - 1, c.set(gray(i, j)));
}

void Image::from(const Matrix& r, const Matrix& g, const Matrix& b) {
    if (!sameSize({&r, &g, &b}))
        throw Exception(typeid(*this), "Format Error", "Matrix sizes are defferent between each color.");
    sizeForMatrices(r.getRows(), r.getCols(), RGB);
    Color c;
    for (int i = 1; i <= r.getRows(); ++i)
        for (int j = 1; j <= r.getCols(); ++j)
            pix(j - 1, i - 1, c.set(r(i, j), g(i, j), b(i, j), 1.0));
}

void Image::from(const Matrix& r, const Matrix& g, const Matrix& b, const Matrix& a) {
    if (!sameSize({&r, &g, &b, &a}))
        throw Exception(typeid(*this), "Format Error", "Matrix sizes are defferent between each color.");
    sizeForMatrices(r.getRows(), r.getCols(), RGBA);
    Color c;
    for (int i = 1; i <= r.getRows(); ++i)
        for (int j = 1; j <= r.getCols(); ++j)
            pix(j - 1, i - 1, c.set(r(i, j), g(i, j), b(i, j), a(i, j)));
}

// A matrix of the image's size is reused; an empty one is given that size.
void Image::checkMatrixTarget(Matrix& m) const {
    if (m.getRows() == height && m.getCols() == width)
        return;
    if (m.has_instance())
        throw Exception(typeid(*this), "Memory Error", "Target matrix has been allocated.");
    m.set(height, width);
}

namespace {

void requireLayout(const Image& image, Image::PixelComponentsCnt cnt) {
    if (image.getPixelComponents() != cnt)
        throw Exception(typeid(image), "Argument Error", "Color types of Image and Matrix were not matched.");
}

}  // namespace

// The stored (device) values are read as they are: Color::get then undoes the
// calibration once, where a pixel read through getPix would carry it twice.
void Image::to(Matrix& gray) const {
    requireLayout(*this, LUMINANCE);
    checkAllocatedForConversion();
    checkMatrixTarget(gray);
    const ImageManipulator::StoredReader readStored = storedReader();
    double r, g, b, a;
    for (int i = 1; i <= height; ++i)
        for (int j = 1; j <= width; ++j) {
            readStored(*this, j - 1, i - 1).get(r, g, b, a);
            gray(i, j) = r;
        }
}

void Image::to(Matrix& r, Matrix& g, Matrix& b) const {
    requireLayout(*this, RGB);
    checkAllocatedForConversion();
    if (!sameSize({&r, &g, &b}))
        throw Exception(typeid(*this), "Format Error", "Matrix sizes are defferent between each color.");
    for (Matrix* m : {&r, &g, &b})
        checkMatrixTarget(*m);
    const ImageManipulator::StoredReader readStored = storedReader();
    double red, green, blue, alpha;
    for (int i = 1; i <= height; ++i)
        for (int j = 1; j <= width; ++j) {
            readStored(*this, j - 1, i - 1).get(red, green, blue, alpha);
            r(i, j) = red;
            g(i, j) = green;
            b(i, j) = blue;
        }
}

void Image::to(Matrix& r, Matrix& g, Matrix& b, Matrix& a) const {
    requireLayout(*this, RGBA);
    checkAllocatedForConversion();
    if (!sameSize({&r, &g, &b, &a}))
        throw Exception(typeid(*this), "Format Error", "Matrix sizes are defferent between each color.");
    for (Matrix* m : {&r, &g, &b, &a})
        checkMatrixTarget(*m);
    const ImageManipulator::StoredReader readStored = storedReader();
    double red, green, blue, alpha;
    for (int i = 1; i <= height; ++i)
        for (int j = 1; j <= width; ++j) {
            readStored(*this, j - 1, i - 1).get(red, green, blue, alpha);
            r(i, j) = red;
            g(i, j) = green;
            b(i, j) = blue;
            a(i, j) = alpha;
        }
}

}  // namespace Fovix

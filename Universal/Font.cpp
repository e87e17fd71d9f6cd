// Scalable text: FreeType faces, the glyph atlas and its texture, drawing.
#include "Font.h"

#include "APIFontProperties.h"
#include "APIImageProperties.h"
#include "Exception.h"
#include "File.h"
#include "Image.h"
#include "ImageManipulator.h"
#include "Internal/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Fovix {

namespace {

// The largest pixels-per-em the constructor accepts; its error message quotes this 1024.
constexpr double kLargestSize = 1024;
// place() stops growing the atlas once both sides reach this and reports it full.
constexpr int kLargestAtlas = 4096;  // texels a side; every OpenGL of the last decades takes it

// A name with a slash or backslash, or one starting with '%', a File::decodePath tag, is a file;
// anything else, the empty string included, goes to the installed-font lookup.
bool isFile(const std::string& name) {
    return name.find_first_of("/\\") != std::string::npos || (!name.empty() && name[0] == '%');
}

}  // namespace

// Everything behind a Font: the FreeType face, the cache of rasterised glyphs, the atlas image
// they are packed into, the OpenGL texture that mirrors it, and scratch vectors reused by every
// layout and draw.
struct Font::Data {
    // box holds the metrics from FreeType; index 0 marks a control character, a glyph that failed
    // to load or one the font lacks, and turns kerning off next to it.
    struct Glyph {
        TextLayout::GlyphBox box;
        FT_UInt index = 0;
        int atlasX = 0;  // the bitmap's bottom-left texel; rows are stored bottom first
        int atlasY = 0;
    };
    // One horizontal strip of the atlas: y is its lowest row, height includes the one-texel gap,
    // and x is the next free column.
    struct Shelf {
        int y, height, x;
    };

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string file;
    double size = 0;
    bool antialiased = true;
    int lineHeight = 0;

    // unordered_map keeps element addresses across inserts, so the pointers in ascii and line stay
    // valid until forgetGlyphs clears the map.
    std::unordered_map<char32_t, Glyph> glyphs;
    const Glyph* ascii[128] = {};
    Image atlas;  // RGBA: glyphs white with the coverage as alpha, transparent elsewhere
    std::vector<Shelf> shelves;
    // The range is half-open, [dirtyFrom, dirtyTo); INT_MAX and 0 mean nothing is pending. store
    // widens it and uploadAtlas resets it.
    int dirtyFrom = INT_MAX;  // stored rows changed since the texture was filled
    int dirtyTo = 0;
    APIImageProperties texture;

    // Scratch space of one draw, kept to spare allocations.
    std::vector<const Glyph*> line;
    std::vector<TextLayout::GlyphBox> boxes;
    std::vector<float> vertices;

    // The face is released before the library that made it.
    ~Data() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    int atlasWidth() const { return static_cast<int>(atlas.getWidth()); }
    int atlasHeight() const { return static_cast<int>(atlas.getHeight()); }
    unsigned char* texels() const { return static_cast<unsigned char*>(atlas.getBitmapPtr()); }

    // A fresh atlas of this size, keeping the rows of the old one when keep.
    void makeAtlas(int width, int height, bool keep) {
        Image fresh(width, height, Image::RGBA, Image::UBYTE);
        unsigned char* p = static_cast<unsigned char*>(fresh.getBitmapPtr());
        std::memset(p, 0, static_cast<std::size_t>(fresh.getBitmapBytes()));  // transparent between glyphs
        // Copied rows keep the old width, so a widened atlas has its new columns transparent.
        // Doubling 256x256 to 512x256 copies 256 rows of 1024 bytes into rows of 2048.
        const int kept = keep ? std::min(atlasHeight(), height) : 0;
        for (int row = 0; row < kept; ++row)
            std::memcpy(p + row * fresh.getLineBytes(), texels() + row * atlas.getLineBytes(),
                        static_cast<std::size_t>(atlasWidth()) * 4);
        atlas = std::move(fresh);
        texture.deleteTexture();  // a new size needs a new texture
    }

    // Finds room for a w x h bitmap (and a gap of one texel) on a shelf, or
    // on a new one; grows the atlas when needed. False when it is full.
    bool place(int w, int h, int& x, int& y) {
        // Each pass either places the bitmap or doubles one side of the atlas. Growth stops at
        // 4096 by 4096, so the loop ends.
        for (;;) {
            for (Shelf& s : shelves) {
                // First fit: a shelf takes the bitmap when it is at least h + 1 tall and has w + 1
                // columns left, so a short glyph may sit on a taller shelf.
                if (s.height >= h + 1 && s.x + w + 1 <= atlasWidth()) {
                    x = s.x, y = s.y;
                    s.x += w + 1;
                    return true;
                }
            }
            // A new shelf starts on the first row above the last one and is exactly h + 1 tall.
            const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
            if (top + h + 1 <= atlasHeight() && w + 1 <= atlasWidth()) {
                shelves.push_back({top, h + 1, w + 1});
                x = 0, y = top;
                return true;
            }
            const int width = atlasWidth(), height = atlasHeight();
            if (width >= kLargestAtlas && height >= kLargestAtlas)
                return false;
            // Doubles the smaller side, the width on a tie: 256x256 becomes 512x256, then 512x512,
            // then 1024x512. Old rows are copied, so every shelf keeps its place, and a wider
            // atlas gives every shelf more room.
            if (width <= height && width < kLargestAtlas)
                makeAtlas(width * 2, height, true);
            else
                makeAtlas(width, height * 2, true);
        }
    }

    // Copies the rendered bitmap into the atlas, top row into the highest stored row.
    void store(const FT_Bitmap& bitmap, int x, int y) {
        const int rows = static_cast<int>(bitmap.rows), width = static_cast<int>(bitmap.width);
        const int pitch = std::abs(bitmap.pitch);
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        for (int r = 0; r < rows; ++r) {
            // r counts source rows from the top, whatever the sign of pitch. Target row y + rows -
            // 1 - r puts the top row highest: a 10-row glyph at y 20 fills rows 29 down to 20.
            const unsigned char* source = bitmap.buffer + (bitmap.pitch >= 0 ? r : rows - 1 - r) * pitch;
            unsigned char* target = texels() + (y + rows - 1 - r) * atlas.getLineBytes() + x * 4;
            for (int c = 0; c < width; ++c, target += 4) {
                target[0] = target[1] = target[2] = 255;
                // A one-bit bitmap packs eight pixels per byte, highest bit first: column 10 reads
                // bit 0x20 of byte 1.
                target[3] = mono ? ((source[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0) : source[c];
            }
        }
        dirtyFrom = std::min(dirtyFrom, y);
        dirtyTo = std::max(dirtyTo, y + rows);
    }

    // The glyph of a character, rasterised on first use; null when the
    // atlas has no room left for it.
    const Glyph* glyph(char32_t code) {
        // Codes below 128 skip the hash lookup once they are cached.
        if (code < 128 && ascii[code])
            return ascii[code];
        auto found = glyphs.find(code);
        if (found != glyphs.end())
            return &found->second;

        Glyph g;
        // Control characters draw nothing; the font's glyphs for them vary.
        if (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0)) {
            g.index = FT_Get_Char_Index(face, code);
            const FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
            // A glyph that fails to load is cached empty, so later draws do not retry it.
            if (FT_Load_Glyph(face, g.index, flags) == 0) {
                const FT_GlyphSlot slot = face->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                // advance is 26.6 fixed point; adding 32 and shifting right by 6 rounds it to
                // whole pixels. 1000 becomes 1032 >> 6 = 16.
                g.box.advance = static_cast<int>((slot->advance.x + 32) >> 6);
                // An empty bitmap, such as that of a space, takes no atlas room; only its advance
                // is set.
                if (bitmap.width > 0 && bitmap.rows > 0) {
                    // Returning here caches nothing for the code, so the pass after forgetGlyphs
                    // tries it again.
                    if (!place(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), g.atlasX, g.atlasY))
                        return nullptr;
                    store(bitmap, g.atlasX, g.atlasY);
                    g.box.left = slot->bitmap_left;
                    g.box.top = slot->bitmap_top;
                    g.box.width = static_cast<int>(bitmap.width);
                    g.box.height = static_cast<int>(bitmap.rows);
                }
            }
        }
        const Glyph* stored = &glyphs.emplace(code, g).first->second;
        if (code < 128)
            ascii[code] = stored;
        return stored;
    }

    // Clears the atlas at its current size without shrinking it. Glyph pointers taken before this
    // call must not be used after it, which is why resolve rebuilds line from scratch.
    void forgetGlyphs() {
        glyphs.clear();
        std::fill(std::begin(ascii), std::end(ascii), nullptr);
        shelves.clear();
        makeAtlas(atlasWidth(), atlasHeight(), false);
    }

    // The glyphs of codes into line, one per character, and their boxes with
    // the kerning between neighbours. When the atlas is full, it starts again
    // with these characters alone.
    void resolve(const std::u32string& codes) {
        // At most two passes: the first uses the cache as it is, the second an emptied atlas. If
        // the text's own characters still do not fit after that, it throws.
        for (int attempt = 0;; ++attempt) {
            line.clear();
            for (char32_t code : codes) {
                const Glyph* g = glyph(code);
                if (!g)
                    break;
                line.push_back(g);
            }
            if (line.size() == codes.size())
                break;
            if (attempt > 0)
                throw Exception(typeid(Font), "FONT ERROR",
                                "The text has more characters than one texture holds at this size.");
            forgetGlyphs();
        }
        // boxes runs parallel to line, and TextLayout's placements index both.
        boxes.resize(line.size());
        const bool kerning = FT_HAS_KERNING(face);
        for (std::size_t i = 0; i < line.size(); ++i) {
            boxes[i] = line[i]->box;
            // Kerning is asked for only between two glyphs with a nonzero index.
            if (kerning && i > 0 && line[i - 1]->index != 0 && line[i]->index != 0) {
                FT_Vector delta{0, 0};
                FT_Get_Kerning(face, line[i - 1]->index, line[i]->index, FT_KERNING_DEFAULT, &delta);
                // The shift drops the 26.6 fraction by rounding down: -70 becomes -2.
                boxes[i].kernBefore = static_cast<int>(delta.x >> 6);
            }
        }
    }

    // Where the characters of text go from the anchor, their glyphs at hand.
    TextLayout::Result layOut(const std::string& text, double x, double y, int align, double wrapWidth) {
        // Checked before decoding and rasterising, so a bad position changes no cache.
        if (!std::isfinite(x) || !std::isfinite(y))
            throw Exception(typeid(Font), "ARGUMENT ERROR", "Text position must be a finite number.");
        const std::u32string codes = TextLayout::decodeUtf8(text, typeid(Font));
        resolve(codes);
        return TextLayout::layOut(codes, boxes, lineHeight, x, y, align, wrapWidth);
    }

    // Brings the texture of the current context up to date with the atlas.
    void uploadAtlas() {
        // A texture that is not the current context's own is built whole from the atlas. Otherwise
        // only the dirty rows are sent, in place.
        if (!texture.ownContextIsCurrent()) {
            texture.upload(atlas);
        } else if (dirtyFrom < dirtyTo) {
            glBindTexture(GL_TEXTURE_2D, texture.getTexIndex());
            // Unpack state is saved and reset so the caller's settings cannot skew the rows; RGBA
            // rows of 4-byte texels match an alignment of 4.
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFrom, atlasWidth(), dirtyTo - dirtyFrom, GL_RGBA,
                            GL_UNSIGNED_BYTE, texels() + dirtyFrom * atlas.getLineBytes());
            glPopClientAttrib();
        }
        // After either branch the texture matches the atlas, so the range is emptied.
        dirtyFrom = INT_MAX, dirtyTo = 0;
    }
};

Font::Font(const std::string& nameOrFile, double pixelSize, bool antialiased) : d(std::make_unique<Data>()) {
    // Written as a negated test so that NaN is refused too.
    if (!(pixelSize > 0 && pixelSize <= kLargestSize))
        throw Exception(typeid(Font), "ARGUMENT ERROR", "Font size must be more than 0 and at most 1024 pixels.");
    APIFontProperties::Location found;
    // A path starting with '%' is resolved by File::decodePath; other paths are used as written,
    // relative ones against the current directory.
    if (isFile(nameOrFile))
        found.file = nameOrFile[0] == '%' ? File::decodePath(nameOrFile) : nameOrFile;
    else if (!APIFontProperties::find(nameOrFile, found))
        throw Exception(typeid(Font), "FONT ERROR", "No installed font is called \"" + nameOrFile + "\".");
    d->file = found.file;
    // Each call runs only if the one before succeeded. A char size in 26.6 points at 72 dpi makes
    // a point one pixel, so pixelSize 48 gives 3072. Whatever was made before a failure is
    // released by ~Data while the constructor unwinds.
    const bool read = FT_Init_FreeType(&d->library) == 0 &&
                      FT_New_Face(d->library, d->file.c_str(), found.faceIndex, &d->face) == 0 &&
                      FT_Set_Char_Size(d->face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) ==
                          0;
    if (!read)
        throw Exception(typeid(Font), "FONT ERROR", "Cannot read a font from \"" + d->file + "\".");
    d->size = pixelSize;
    d->antialiased = antialiased;
    // The face's line spacing is rounded from 26.6 to whole pixels and is never below 1.
    d->lineHeight = std::max(1, static_cast<int>((d->face->size->metrics.height + 32) >> 6));
    d->makeAtlas(256, 256, false);  // grows with the glyphs
}

Font::~Font() = default;
// A moved-from Font holds a null d, which data() turns into an exception.
Font::Font(Font&& other) noexcept = default;
Font& Font::operator=(Font&& other) noexcept = default;

Font::Data& Font::data() const {
    if (!d)
        throw Exception(typeid(Font), "FONT ERROR", "The font was moved to another Font object.");
    return *d;
}

int Font::draw(const std::string& text, double x, double y, const Color& c, int align, double wrapWidth) const {
    Data& f = data();
    // Layout runs first, so text and position errors are raised before the canvas check.
    const TextLayout::Result layout = f.layOut(text, x, y, align, wrapWidth);
    // With the texture's own context current a canvas exists; otherwise a null version string is
    // taken to mean there is no context.
    if (!f.texture.ownContextIsCurrent() && !glGetString(GL_VERSION))
        throw Exception(typeid(*this), "NO CANVAS", "There is no canvas to draw on: set up a Canvas first.");

    const float width = static_cast<float>(f.atlasWidth()), height = static_cast<float>(f.atlasHeight());
    // 16 floats per glyph: x, y, u, v for each of four corners, interleaved.
    f.vertices.resize(layout.placements.size() * 16);
    float* v = f.vertices.data();
    for (const TextLayout::Placement& p : layout.placements) {
        const Data::Glyph& g = *f.line[p.index];
        const float left = static_cast<float>(p.x), top = static_cast<float>(p.y);
        const float right = left + g.box.width, bottom = top + g.box.height;
        const float u0 = g.atlasX / width, u1 = (g.atlasX + g.box.width) / width;
        // The glyph's top edge takes its highest atlas row, since rows are stored bottom first.
        // atlasY 20 and height 10 in a 256-row atlas give vTop 30/256 and vBottom 20/256.
        const float vTop = (g.atlasY + g.box.height) / height, vBottom = g.atlasY / height;
        const float quad[16] = {left,  top,    u0, vTop,    right, top,    u1, vTop,
                                right, bottom, u1, vBottom, left,  bottom, u0, vBottom};
        std::memcpy(v, quad, sizeof quad);
        v += 16;
    }

    // Enables, texture binding and environment, colour and blending are pushed here and popped at
    // the end, which restores the caller's state.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Runs even when nothing is placed, so rows rasterised by this text or by prepare reach the
    // texture.
    f.uploadAtlas();
    if (!layout.placements.empty()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, f.texture.getTexIndex());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                  static_cast<GLfloat>(c.a));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Both pointers use a stride of four floats: positions at offset 0, texture coordinates at
        // offset 2.
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), f.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), f.vertices.data() + 2);
        // Each glyph is one quad of four vertices.
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(layout.placements.size() * 4));
    }
    glPopClientAttrib();
    glPopAttrib();
    return layout.lines;
}

int Font::draw(Image& image, const std::string& text, double x, double y, const Color& c, int align,
               double wrapWidth) const {
    Data& f = data();
    const TextLayout::Result layout = f.layOut(text, x, y, align, wrapWidth);
    const int width = static_cast<int>(image.getWidth()), height = static_cast<int>(image.getHeight());
    if (layout.placements.empty() || width <= 0 || height <= 0)
        return layout.lines;
    // Chooses a reader from the table by the image's component count and precision.
    const ImageManipulator::StoredReader stored =
        ImageManipulator::getstored_[image.getPixelComponents() + 3 * image.getPrecision()];
    const bool withAlpha = image.getPixelComponents() == Image::RGBA;
    for (const TextLayout::Placement& p : layout.placements) {
        const Data::Glyph& g = *f.line[p.index];
        for (int row = 0; row < g.box.height; ++row) {
            // Rows and columns outside the image are skipped one at a time, so a glyph partly off
            // the image still draws its visible part.
            const long long py = p.y + row;
            if (py < 0 || py >= height)
                continue;
            // Atlas rows are stored bottom first: the glyph's top row is its highest.
            const unsigned char* coverage = f.texels() +
                                            (g.atlasY + g.box.height - 1 - row) * f.atlas.getLineBytes() +
                                            g.atlasX * 4 + 3;
            for (int column = 0; column < g.box.width; ++column) {
                const long long px = p.x + column;
                // Coverage is scaled by c.a: a coverage of 128 at c.a 0.5 gives a share of about
                // 0.25.
                const double share = coverage[column * 4] / 255.0 * c.a;
                if (px < 0 || px >= width || share <= 0)
                    continue;
                const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                Color blended = stored(image, ix, iy);  // a copy of the stored values: no conversion runs
                blended.r = c.r * share + blended.r * (1 - share);
                blended.g = c.g * share + blended.g * (1 - share);
                blended.b = c.b * share + blended.b * (1 - share);
                // An image without alpha is treated as opaque, so the blended alpha is set to 1.
                blended.a = withAlpha ? share + blended.a * (1 - share) : 1;
                image.pix(ix, iy, blended);
            }
        }
    }
    return layout.lines;
}

Rectangle Font::bounds(const std::string& text, double x, double y, int align, double wrapWidth) const {
    const TextLayout::Result layout = data().layOut(text, x, y, align, wrapWidth);
    Rectangle box;
    // Without ink, the box is the anchor rounded half up: x 99.5 gives column 100.
    if (layout.hasInk)
        box.set(static_cast<double>(layout.left), static_cast<double>(layout.top),
                static_cast<double>(layout.right), static_cast<double>(layout.bottom));
    else
        box.set(std::floor(x + 0.5), std::floor(y + 0.5), std::floor(x + 0.5), std::floor(y + 0.5));
    return box;
}

// Only rasterises into the atlas; the changed rows stay dirty until the next canvas draw uploads
// them.
void Font::prepare(const std::string& text) const { data().resolve(TextLayout::decodeUtf8(text, typeid(*this))); }

double Font::getSize() const { return data().size; }
int Font::getLineHeight() const { return data().lineHeight; }
bool Font::isAntialiased() const { return data().antialiased; }
const std::string& Font::getFile() const { return data().file; }
// A face with no family name gives the empty string.
std::string Font::getFamily() const { return data().face->family_name ? data().face->family_name : ""; }

}  // namespace Fovix

// Canvas drawing primitives: points, lines, rectangles, ovals, polygons and
// back-buffer copies, in immediate-mode OpenGL on the canvas's pixel grid.
#include "Canvas.h"

#include "Math/Numeric.h"

#include <GL/gl.h>

#include <cmath>

namespace Fovix {

unsigned int fillOvalPrimitives[4] = {0, 0, 0, 0};

namespace {

void setColor(const Color& c) {
    glColor4f(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
              static_cast<GLfloat>(c.a));
}

// Edges are inclusive, so the far edges lie one pixel further out.
void fillInclusive(const Rectangle& r) { glRectd(r.left, r.top, r.right + 1, r.bottom + 1); }

// Small ovals take few vertices, large ones keep a smooth outline.
int ovalSizeClass(double width) {
    if (width < 8)
        return 0;
    if (width < 64)
        return 1;
    if (width < 512)
        return 2;
    return 3;
}

// glCopyPixels coordinates and sizes: truncated, and never below 0.
GLint copyCoordinate(double v) {
    if (!(v > 0))
        return 0;
    if (v > 1e9)
        return 1000000000;
    return static_cast<GLint>(v);
}

}  // namespace

// ---- points ------------------------------------------------------------------------

void Canvas::pix(double x, double y, const Color& c) const {
    useContext();
    setColor(c);
    glBegin(GL_POINTS);
    glVertex2d(x, y);
    glEnd();
}

void Canvas::pix(const Point& p, const Color& c) const { pix(p.x, p.y, c); }

void Canvas::pix(int n, double* xs, double* ys, const Color& c) const {
    useContext();
    if (n <= 0)
        return;
    setColor(c);
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i)
        glVertex2d(xs[i], ys[i]);
    glEnd();
}

void Canvas::pix(int n, double* xs, double* ys, const Color* cs) const {
    useContext();
    if (n <= 0)
        return;
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i) {
        setColor(cs[i]);
        glVertex2d(xs[i], ys[i]);
    }
    glEnd();
}

void Canvas::pix(int n, const Point* ps, const Color* cs) const {
    useContext();
    if (n <= 0)
        return;
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i) {
        setColor(cs[i]);
        glVertex2d(ps[i].x, ps[i].y);
    }
    glEnd();
}

void Canvas::drawPixel(double x, double y, const Color& c) const { pix(x, y, c); }
void Canvas::drawPixel(const Point& p, const Color& c) const { pix(p, c); }
void Canvas::drawPixel(int n, double* xs, double* ys, const Color& c) const { pix(n, xs, ys, c); }
void Canvas::drawPixel(int n, double* xs, double* ys, const Color* cs) const { pix(n, xs, ys, cs); }
void Canvas::drawPixel(int n, const Point* ps, const Color* cs) const { pix(n, ps, cs); }

// ---- lines -------------------------------------------------------------------------

void Canvas::line(double x1, double y1, double x2, double y2, const Color& c) const {
    useContext();
    setColor(c);
    glBegin(GL_LINES);
    glVertex2d(x1, y1);
    glVertex2d(x2, y2);
    glEnd();
}

void Canvas::line(const Point& p1, const Point& p2, const Color& c) const { line(p1.x, p1.y, p2.x, p2.y, c); }

void Canvas::drawLine(double x1, double y1, double x2, double y2, const Color& c) const {
    line(x1, y1, x2, y2, c);
}

void Canvas::drawLine(const Point& p1, const Point& p2, const Color& c) const { line(p1, p2, c); }

// ---- rectangles ----------------------------------------------------------------------

void Canvas::rect(const Rectangle& r, const Color& c) const {
    useContext();
    setColor(c);
    fillInclusive(r);
}

// A negative count draws nothing, like 0.
void Canvas::rect(int n, const Rectangle* rs, const Color& c) const {
    useContext();
    if (n <= 0)
        return;
    setColor(c);
    for (int i = 0; i < n; ++i)
        fillInclusive(rs[i]);
}

void Canvas::rect(int n, const Rectangle* rs, const Color* cs) const {
    useContext();
    for (int i = 0; i < n; ++i) {
        setColor(cs[i]);
        fillInclusive(rs[i]);
    }
}

void Canvas::rect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) const {
    useContext();
    for (unsigned int i = from; i < to; ++i) {
        setColor(cs[i]);
        fillInclusive(rs[i]);
    }
}

void Canvas::fillRect(const Rectangle& r, const Color& c) const { rect(r, c); }
void Canvas::fillRect(int n, const Rectangle* rs, const Color& c) const { rect(n, rs, c); }
void Canvas::fillRect(int n, const Rectangle* rs, const Color* cs) const { rect(n, rs, cs); }
void Canvas::fillRect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) const {
    rect(from, to, rs, cs);
}

// ---- ovals -------------------------------------------------------------------------

// The unit disc of the size class is scaled to w pixels across and h + 1 down.
// Only the current colour and the model-view matrix change, so only they are saved.
void Canvas::oval(const Rectangle& r, const Color& c) const {
    useContext();
    const double w = r.getWidth();
    const double h = r.getHeight();
    glPushMatrix();
    glPushAttrib(GL_CURRENT_BIT);
    setColor(c);
    glTranslatef(static_cast<GLfloat>(r.left), static_cast<GLfloat>(r.top), 0);
    glScalef(static_cast<GLfloat>(w), static_cast<GLfloat>(h + 1), 1);
    glCallList(fillOvalPrimitives[ovalSizeClass(w)]);
    glPopAttrib();
    glPopMatrix();
}

void Canvas::fillOval(const Rectangle& r, const Color& c) const { oval(r, c); }

// Disc k has the vertices j = 0, 1, ... while j < 5^(2 + 0.2 k) on the circle
// (25, 35, 48 and 66), then the vertex at angle 0 again, which closes the
// outline where the count is not whole.
void Canvas::setFillOvalPrimitives() {
    const GLuint first = glGenLists(4);
    for (int k = 0; k < 4; ++k)
        fillOvalPrimitives[k] = first == 0 ? 0 : first + k;
    if (first == 0)
        return;  // ovals then draw nothing rather than someone else's lists

    for (int k = 0; k < 4; ++k) {
        const double m = std::pow(5.0, 2 + 0.2 * k);
        glNewList(fillOvalPrimitives[k], GL_COMPILE);
        glBegin(GL_POLYGON);
        for (int j = 0; j < m; ++j) {
            const double theta = 2 * PI * j / m;
            glVertex2f(static_cast<GLfloat>(0.5 + 0.5 * std::cos(theta)),
                       static_cast<GLfloat>(0.5 + 0.5 * std::sin(theta)));
        }
        glVertex2f(1.0f, 0.5f);
        glEnd();
        glEndList();
    }
}

// ---- polygons ------------------------------------------------------------------------

void Canvas::polygon(const Point* ps, unsigned int n, const Color& c) const {
    useContext();
    if (n == 0)
        return;
    setColor(c);
    glBegin(GL_POLYGON);
    for (unsigned int i = 0; i < n; ++i)
        glVertex2d(ps[i].x, ps[i].y);
    glEnd();
}

void Canvas::drawPolygon(const Point* ps, unsigned int n, const Color& c) const { polygon(ps, n, c); }

// ---- copying -----------------------------------------------------------------------

// The raster position names the lower-left corner of the copy. With y downwards
// that corner is the lower edge of the target's bottom row, and the library
// rounds it to the nearest pixel edge: target.bottom itself (lifted by the
// 0.375 shift) would round to the row above, so the position is taken half a
// pixel lower, which also keeps it on the canvas for the last row.
void Canvas::copy(const Rectangle& source, const Rectangle& target, bool fillSource, const Color& c) {
    useContext();
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
    glRasterPos2d(target.left, target.bottom + 0.5);
    glCopyPixels(copyCoordinate(source.left), copyCoordinate(height - source.bottom - 1),
                 copyCoordinate(source.getWidth()), copyCoordinate(source.getHeight()), GL_COLOR);
    if (fillSource)
        rect(source, c);
}

}  // namespace Fovix

// Canvas drawing primitives: points, lines, rectangles, ovals, polygons and
// back-buffer copies. The bodies are filled in by the drawing work; until then
// they draw nothing.
#include "Canvas.h"

namespace Fovix {

unsigned int fillOvalPrimitives[4] = {0, 0, 0, 0};

void Canvas::pix(double, double, const Color&) const {}
void Canvas::pix(const Point&, const Color&) const {}
void Canvas::pix(int, double*, double*, const Color&) const {}
void Canvas::pix(int, double*, double*, const Color*) const {}
void Canvas::pix(int, const Point*, const Color*) const {}
void Canvas::drawPixel(double x, double y, const Color& c) const { pix(x, y, c); }
void Canvas::drawPixel(const Point& p, const Color& c) const { pix(p, c); }
void Canvas::drawPixel(int n, double* xs, double* ys, const Color& c) const { pix(n, xs, ys, c); }
void Canvas::drawPixel(int n, double* xs, double* ys, const Color* cs) const { pix(n, xs, ys, cs); }
void Canvas::drawPixel(int n, const Point* ps, const Color* cs) const { pix(n, ps, cs); }

void Canvas::line(double, double, double, double, const Color&) const {}
void Canvas::line(const Point&, const Point&, const Color&) const {}
void Canvas::drawLine(double x1, double y1, double x2, double y2, const Color& c) const {
    line(x1, y1, x2, y2, c);
}
void Canvas::drawLine(const Point& p1, const Point& p2, const Color& c) const { line(p1, p2, c); }

void Canvas::rect(const Rectangle&, const Color&) const {}
void Canvas::rect(int, const Rectangle*, const Color&) const {}
void Canvas::rect(int, const Rectangle*, const Color*) const {}
void Canvas::rect(unsigned int, unsigned int, const Rectangle*, const Color*) const {}
void Canvas::fillRect(const Rectangle& r, const Color& c) const { rect(r, c); }
void Canvas::fillRect(int n, const Rectangle* rs, const Color& c) const { rect(n, rs, c); }
void Canvas::fillRect(int n, const Rectangle* rs, const Color* cs) const { rect(n, rs, cs); }
void Canvas::fillRect(unsigned int from, unsigned int to, const Rectangle* rs, const Color* cs) const {
    rect(from, to, rs, cs);
}

void Canvas::oval(const Rectangle&, const Color&) const {}
void Canvas::fillOval(const Rectangle& r, const Color& c) const { oval(r, c); }

void Canvas::polygon(const Point*, unsigned int, const Color&) const {}
void Canvas::drawPolygon(const Point* ps, unsigned int n, const Color& c) const { polygon(ps, n, c); }

void Canvas::copy(const Rectangle&, const Rectangle&, bool, const Color&) {}

void Canvas::setFillOvalPrimitives() {}

} // namespace Fovix

// Canvas text: the minimum and LCD fonts, messages, numbers, the frame-rate
// indicator and the progress bar. The bodies are filled in by the drawing
// work; until then they draw nothing.
#include "Canvas.h"

#include <string>

namespace Fovix {

unsigned int font_minimum[128] = {};
unsigned int font_LCD[128] = {};
int font_minimum_proportion[128] = {};

int Canvas::font_minimum_height = 8;
int Canvas::font_LCD_height = 0;

int Canvas::msg(const char*, double, double, Color, int, double) const { return 0; }
int Canvas::msg(const std::string&, double, double, Color, int, double) const { return 0; }
int Canvas::showMessage(const char* text, double x, double y, Color c, int align, double maxWidth) const {
    return msg(text, x, y, c, align, maxWidth);
}
int Canvas::showMessage(const std::string& text, double x, double y, Color c, int align,
                        double maxWidth) const {
    return msg(text, x, y, c, align, maxWidth);
}
int Canvas::message(const char* text, double x, double y, Color c) const { return msg(text, x, y, c, 0, -1); }

void Canvas::var_(std::string, double, double, Color, bool) const {}

template <typename T>
void Canvas::var(T, double, double, Color, bool) const {}
template void Canvas::var<int>(int, double, double, Color, bool) const;
template void Canvas::var<double>(double, double, double, Color, bool) const;

void Canvas::displayFPS() const {}
void Canvas::progressbar(double) const {}
void Canvas::progressbar(const Rectangle&, Color, Color) {}
void Canvas::progressbar(double, double, double, double, Color, Color) {}

void Canvas::setfontLCD() {}
void Canvas::setfontMinimum() {}

} // namespace Fovix

/*
 * Keeps the console's list of holders and runs it once per flip. The typed append overloads check
 * the settings on a fresh holder. They then either update an existing holder of the same type and
 * address, or hand the fresh one to the holder overload, which replaces a holder by address or
 * adds one at the end. Look-ups go through find, which reports absence by throwing false;
 * registered turns that into null for the setters. process clamps the selected line into the list,
 * reads the arrow keys and draws the panel, in that order.
 */
#include "VariableMonitor.h"

#include "Display.h"
#include "Exception.h"
#include "Input.h"
#include "Rectangle.h"

#include <typeinfo>
#include <utility>

namespace Fovix {

// Owns the holders in registration order; a line's position on the panel is its index here.
std::vector<std::unique_ptr<VariableMonitor_Holder>> VariableMonitor_Console::variable_list_;
// Index of the selected line. initialize leaves it unchanged, so it can point past the list until
// keepActiveInList pulls it back.
int VariableMonitor_Console::active_ = 0;
Color VariableMonitor_Console::bgcolor_(0, 0, 0, 0.5);
bool VariableMonitor_Console::does_draw_ = false;

// ---- registration ---------------------------------------------------------------------

void VariableMonitor_Console::append(int& variable, const std::string& label, const Range& range, double majorStep,
                                     double minorStep) {
    appendValue<VariableMonitor_Int>(variable, label, range, majorStep, minorStep);
}

void VariableMonitor_Console::append(double& variable, const std::string& label, const Range& range,
                                     double majorStep, double minorStep) {
    appendValue<VariableMonitor_Double>(variable, label, range, majorStep, minorStep);
}

void VariableMonitor_Console::append(bool& variable, const std::string& label, const Range& range,
                                     double majorStep, double minorStep) {
    appendValue<VariableMonitor_Bool>(variable, label, range, majorStep, minorStep);
}

// The new settings are checked on a fresh holder first, so a refused step
// leaves an existing registration as it was.
template <typename Holder, typename T>
void VariableMonitor_Console::appendValue(T& variable, const std::string& label, const Range& range,
                                          double majorStep, double minorStep) {
    auto fresh = std::make_unique<Holder>(variable);
    fresh->setLabel(label);
    fresh->setRange(range);
    fresh->setMajorStep(majorStep);
    fresh->setMinorStep(minorStep);
    // A holder registered for this address under another type, such as a program's own holder,
    // casts to null. The fresh holder then goes through append and takes that holder's place.
    if (auto* existing = dynamic_cast<Holder*>(registered(&variable, false))) {
        existing->setLabel(label);
        existing->setRange(range);
        existing->setMajorStep(majorStep);
        existing->setMinorStep(minorStep);
        return;
    }
    append(std::move(fresh));
}

void VariableMonitor_Console::append(std::unique_ptr<VariableMonitor_Holder> holder) {
    if (!holder)
        throw Exception(typeid(VariableMonitor_Console), "ARGUMENT ERROR", "holder must not be null.");
    int position = -1;
    try {
        // force is true so that a holder whose address() is null replaces an earlier null-address
        // holder instead of adding a second line.
        position = find(holder->address(), true);
    } catch (bool) {
    }
    // position stays -1 when find threw, so the holder goes at the end.
    if (position < 0)
        variable_list_.push_back(std::move(holder));
    else
        variable_list_[static_cast<std::size_t>(position)] = std::move(holder);
    // Appending to an empty list with active_ at 5 brings it to 0, so the next flip indexes a real
    // holder.
    keepActiveInList();
}

Range VariableMonitor_Console::unlimited() {
    Range all;
    all >= Range::MIN;  // lower end absent; a member comparison clears the upper end
    return all;
}

void VariableMonitor_Console::initialize() { variable_list_.clear(); }

// ---- look-up and settings ------------------------------------------------------------

int VariableMonitor_Console::find(void* address, bool force) {
    // With force false a null address skips the search, so the setters below ignore null
    // addresses.
    if (force || address) {
        for (std::size_t i = 0; i < variable_list_.size(); ++i)
            if (variable_list_[i]->address() == address)
                return static_cast<int>(i);
    }
    throw false;
}

// Only the bool that find throws is caught: whatever a holder throws passes.
VariableMonitor_Holder* VariableMonitor_Console::registered(void* address, bool force) {
    int position = 0;
    try {
        position = find(address, force);
    } catch (bool) {
        return nullptr;
    }
    return variable_list_[static_cast<std::size_t>(position)].get();
}

VariableMonitor_Holder* VariableMonitor_Console::holder(int i) {
    if (i < 0 || i >= count())
        return nullptr;
    return variable_list_[static_cast<std::size_t>(i)].get();
}

void VariableMonitor_Console::setLabel(void* address, const std::string& label) {
    if (VariableMonitor_Holder* h = registered(address, false))
        h->setLabel(label);
}

void VariableMonitor_Console::setRange(void* address, const Range& range) {
    if (VariableMonitor_Holder* h = registered(address, false))
        h->setRange(range);
}

void VariableMonitor_Console::setMajorStep_double(void* address, double step) {
    if (VariableMonitor_Holder* h = registered(address, false))
        h->setMajorStep(step);
}

void VariableMonitor_Console::setMinorStep_double(void* address, double step) {
    if (VariableMonitor_Holder* h = registered(address, false))
        h->setMinorStep(step);
}

void VariableMonitor_Console::switchdrawing(bool on) { does_draw_ = on; }

// ---- per frame --------------------------------------------------------------------------

void VariableMonitor_Console::process() {
    if (!variable_list_.empty()) {
        // Clamping first lets handleKeys index active_ directly; with two lines and active_ at 4
        // it becomes 1.
        keepActiveInList();
        handleKeys();
    }
    drawPanel();
}

void VariableMonitor_Console::keepActiveInList() {
    // For an empty list the first test gives -1 and the second raises it to 0.
    if (active_ >= count())
        active_ = count() - 1;
    if (active_ < 0)
        active_ = 0;
}

// Each arrow key is read once, which consumes its push.
void VariableMonitor_Console::handleKeys() {
    const int n = count();
    // Stepping comes before moving, so a frame where right and down are both pushed steps the line
    // that was selected before the move.
    if (Input::get(Keyboard::right, Keyboard::pushed))
        variable_list_[static_cast<std::size_t>(active_)]->increment(
            Input::get(Keyboard::shift, Keyboard::pressed));
    if (Input::get(Keyboard::left, Keyboard::pushed))
        variable_list_[static_cast<std::size_t>(active_)]->decrement(
            Input::get(Keyboard::shift, Keyboard::pressed));
    if (Input::get(Keyboard::up, Keyboard::pushed)) {
        if (--active_ < 0)
            active_ = n - 1;
    }
    if (Input::get(Keyboard::down, Keyboard::pushed)) {
        if (++active_ >= n)
            active_ = 0;
    }
}

// An empty list draws nothing (its panel would be 0 pixels high). Without a
// default canvas (it was destroyed while another canvas flips) there is
// nowhere to draw, and a flip must not fail for that.
void VariableMonitor_Console::drawPanel() {
    const int n = count();
    if (n == 0 || !Display::the_canvas)
        return;
    // One translucent band behind all lines, sized from panelWidth and n * lineHeight: three lines
    // give 200 by 150.
    Display::rect(Rectangle().set(panelWidth, n * lineHeight), bgcolor_);
    double y = 0;
    for (int i = 0; i < n; ++i) {
        // Each line starts 50 pixels below the previous one.
        variable_list_[static_cast<std::size_t>(i)]->draw(0, y, i == active_, 0);
        y += lineHeight;
    }
}

}  // namespace Fovix

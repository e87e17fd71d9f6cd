#ifndef FOVIX_VARIABLEMONITOR_H
#define FOVIX_VARIABLEMONITOR_H

#include "Color.h"
#include "Range.h"

#include <memory>
#include <string>
#include <vector>

namespace Fovix {

// One watched variable of the console: where it lives, how it is shown and
// how the arrow keys step it. The console owns its holders and destroys them
// through this base.
class VariableMonitor_Holder {
public:
    virtual ~VariableMonitor_Holder();

    // The watched variable; the key by which the console finds the holder.
    virtual void* address() = 0;
    // Draws the holder's line, 200 x 50 pixels with its top-left corner at
    // (x, y); `active` marks the selected line. `style` is reserved: the
    // console passes 0.
    virtual void draw(double x, double y, bool active, int style) = 0;
    virtual void setLabel(const std::string& label) = 0;
    // The values the variable may take.
    virtual void setRange(const Range& range) = 0;
    virtual void setMajorStep(double step) = 0;
    virtual void setMinorStep(double step) = 0;
    // Step the variable down or up: by the major step while shift is held,
    // by the minor step otherwise.
    virtual void decrement(bool shift) = 0;
    virtual void increment(bool shift) = 0;

protected:
    // Text and highlight colours of the lines: white and black, half transparent.
    static Color fgcolor_;
    static Color bgcolor_;
};

// The common part of the int, double and bool holders.
//
// A line shows the label in the minimum font at its top and the value below,
// right-aligned: in the LCD font when the value's text is made of digits,
// '-' and '.' and fits the line, in the minimum font otherwise (exponents,
// inf, nan, true and false). The selected line is a band of fgcolor_ with its
// text in bgcolor_; the other lines have their text in fgcolor_.
//
// Stepping keeps the variable inside its range: a step that would leave it
// stops at the nearest value the range admits (for an excluded end, the
// nearest value inside). A range that admits no value of the variable's type
// leaves the variable as it is. Steps are finite and not negative; a step of 0
// leaves the variable alone.
class VariableMonitor_Value : public VariableMonitor_Holder {
public:
    // Labels are shown on one line: characters outside printable 7-bit ASCII
    // show as '?', and a label too wide for the line is cut at its end.
    void setLabel(const std::string& label) override;
    void setRange(const Range& range) override;
    // Throws "ARGUMENT ERROR" for a negative or non-finite step.
    void setMajorStep(double step) override;
    void setMinorStep(double step) override;
    void decrement(bool shift) override;
    void increment(bool shift) override;
    void draw(double x, double y, bool active, int style) override;

    const std::string& getLabel() const { return label_; }
    // The label as the line shows it.
    const std::string& getShownLabel() const { return shownLabel_; }
    const Range& getRange() const { return range_; }
    double getMajorStep() const { return majorStep_; }
    double getMinorStep() const { return minorStep_; }

    // Width of the line and of the room for its text, in pixels.
    static const int lineWidth = 200;
    static const int textWidth = 188;

protected:
    VariableMonitor_Value();

    // Moves the variable by delta (negative: down), kept within the range.
    virtual void stepBy(double delta) = 0;
    // Writes the value as text into `text` (at most size - 1 characters).
    virtual void formatValue(char* text, int size) const = 0;

    Range range_;

private:
    void requireValidStep(double step) const;
    void drawValue(double right, double bottom, const Color& c) const;

    std::string label_;
    std::string shownLabel_;
    double majorStep_;
    double minorStep_;
    mutable char valueText_[32];
};

// Watches an int. Steps are rounded to whole numbers; the variable stays
// among the whole numbers that the range admits (and within int's limits).
class VariableMonitor_Int : public VariableMonitor_Value {
public:
    explicit VariableMonitor_Int(int& variable);
    void* address() override { return variable_; }

protected:
    void stepBy(double delta) override;
    void formatValue(char* text, int size) const override;

private:
    int* variable_;
};

// Watches a double, shown with six significant digits.
class VariableMonitor_Double : public VariableMonitor_Value {
public:
    explicit VariableMonitor_Double(double& variable);
    void* address() override { return variable_; }

protected:
    void stepBy(double delta) override;
    void formatValue(char* text, int size) const override;

private:
    double* variable_;
};

// Watches a bool, shown as "true" or "false": increment makes it true and
// decrement false, by either step, unless the range (0 for false, 1 for true)
// excludes that value.
class VariableMonitor_Bool : public VariableMonitor_Value {
public:
    explicit VariableMonitor_Bool(bool& variable);
    void* address() override { return variable_; }

protected:
    void stepBy(double delta) override;
    void formatValue(char* text, int size) const override;

private:
    bool* variable_;
};

// The console: a translucent panel at the top-left corner of the canvas with
// one line per registered variable, adjusted with the arrow keys.
//
//   int trials = 10;
//   double contrast = 0.5;
//   Range r;
//   VariableMonitor_Console::append(trials, "trials", 1 <= r <= 100);
//   VariableMonitor_Console::append(contrast, "contrast", 0 <= r <= 1, 0.1, 0.01);
//   ...
//   Display::flip(1);   // every flip handles the keys and draws the panel
//
// Up and down select a line (wrapping at either end), right and left step the
// selected variable up and down, by the major step with shift held and by the
// minor step otherwise. While no variable is registered the console leaves
// the arrow keys alone and draws nothing.
//
// Lines are 50 pixels high and 200 wide, in registration order, from (0, 0).
// Everything runs on the program's thread; the per-frame work allocates nothing.
class VariableMonitor_Console {
public:
    VariableMonitor_Console() = delete;

    // Registers a variable, or, when it is registered already, gives its line
    // the new label, range and steps. The range defaults to every value. A
    // negative or non-finite step throws "ARGUMENT ERROR" and changes nothing.
    // The console keeps the variable's address: the variable must live until
    // initialize() forgets it or the program ends.
    static void append(int& variable, const std::string& label, const Range& range = unlimited(),
                       double majorStep = 10, double minorStep = 1);
    static void append(double& variable, const std::string& label, const Range& range = unlimited(),
                       double majorStep = 1, double minorStep = 0.1);
    static void append(bool& variable, const std::string& label, const Range& range = unlimited(),
                       double majorStep = 1, double minorStep = 1);
    // Registers a holder of the program's own kind; it replaces a holder with
    // the same address(). Throws "ARGUMENT ERROR" for a null holder.
    static void append(std::unique_ptr<VariableMonitor_Holder> holder);

    // A range without ends: every value.
    static Range unlimited();

    // Forgets every variable (their holders are destroyed). The selected line
    // keeps its number until the next flip brings it back into the list.
    static void initialize();

    // The position of the first holder whose address() is `address`. A null
    // address is searched for only when `force` is true. Throws the bool
    // false when nothing is found.
    static int find(void* address, bool force);

    // Pass the value to the holder of `address`; an address that has no
    // holder is ignored.
    static void setLabel(void* address, const std::string& label);
    static void setRange(void* address, const Range& range);
    static void setMajorStep_double(void* address, double step);
    static void setMinorStep_double(void* address, double step);

    // Stores a flag for the program's own use; the console draws either way.
    static void switchdrawing(bool on);
    static bool isDrawingSwitchedOn() { return does_draw_; }

    // Handles the arrow keys and draws the panel on the default canvas.
    // Canvas::flip calls it before anything else it draws.
    static void process();

    static int count() { return static_cast<int>(variable_list_.size()); }
    static int getActive() { return active_; }
    // The holder at position i, or null outside the list.
    static VariableMonitor_Holder* holder(int i);

    static const int lineHeight = 50;
    static const int panelWidth = 200;

private:
    template <typename Holder, typename T>
    static void appendValue(T& variable, const std::string& label, const Range& range, double majorStep,
                            double minorStep);
    // The holder of `address`, or null when find finds none.
    static VariableMonitor_Holder* registered(void* address, bool force);
    static void keepActiveInList();
    static void handleKeys();
    static void drawPanel();

    static std::vector<std::unique_ptr<VariableMonitor_Holder>> variable_list_;
    static int active_;
    static Color bgcolor_;
    static bool does_draw_;
};

}  // namespace Fovix

#endif

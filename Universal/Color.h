#ifndef FOVIX_COLOR_H
#define FOVIX_COLOR_H

#include <cstdint>
#include <map>
#include <vector>

namespace Fovix {

class RunHeader;

// A colour: red, green, blue and alpha, each in [0, 1].
//
// The components are stored as device values, the values handed to the
// graphics library. Every constructor and set() passes the requested values
// through the active calibration (Color::set_), and get() undoes it
// (Color::get_), so that under software calibration
//
//   Color::setGammaValue(2.2, 2.2, 2.2);   // the display refuses gamma ramps
//   Color c(0.5);                          // c.r == 0.72974...
//   c.getR();                              // 0.5
//
// The calibration is process-wide and is chosen once per calibration call by
// installing the pair of conversion functions; no colour operation tests the
// mode. Hardware calibration (the display's gamma transfer) is tried first;
// software calibration is the fall-back.
class Color {
public:
    // The calibration modes returned by getCalibrationMode().
    enum CalibrationMode : std::int32_t {
        NO_CALIBRATION = 0,
        HARDWARE_GAMMA_VALUE = 1,
        HARDWARE_GAMMA_TABLE = 2,
        SOFTWARE_GAMMA_VALUE = 101,
        SOFTWARE_GAMMA_TABLE = 102
    };

    using SetFunction = void (*)(Color* c, double r, double g, double b, double a);
    using GetFunction = void (*)(const Color& c, double& r, double& g, double& b, double& a);

    // The stored (device) components. Alpha is never calibrated.
    double r;
    double g;
    double b;
    double a;

    // Opaque black.
    Color();
    // A grey level, opaque.
    Color(double v);
    Color(double r, double g, double b, double a);

    Color& set(double r, double g, double b, double a);
    Color& set(double v);

    // The requested components, calibration undone.
    void get(double& r, double& g, double& b, double& a) const;
    double getR() const;
    double getG() const;
    double getB() const;
    double getA() const;

    Color dup() const;

    // Exact comparison of the four stored components.
    bool operator==(const Color& c) const;
    bool operator!=(const Color& c) const;

    // Adds (subtracts) the limited stored components of c, alpha included; the
    // result is not limited.
    Color& operator+=(const Color& c);
    Color& operator-=(const Color& c);
    Color operator+(const Color& c) const;
    Color operator-(const Color& c) const;

    // Named colours, built uncalibrated. Only gray is ever re-set by the
    // framework: when software gamma-value calibration is entered.
    static Color white;
    static Color black;
    static Color gray;
    static Color red;
    static Color green;
    static Color blue;
    static Color cyan;
    static Color magenta;
    static Color yellow;

    // When true, out-of-range components and any fall-back to software
    // calibration raise errors instead of being tolerated.
    static bool strict_match;

    // Calibrates by one display gamma per channel.
    static void setGammaValue(double r, double g, double b);
    // Calibrates by measured tables: entry i of a table is the device value
    // that shows level i / (n - 1). Tables are resampled to 256 entries. Each
    // call replaces the tables of the one before: under software calibration
    // get() reads levels back through the tables in force only.
    static void setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                              const std::vector<double>& b);
    static void setGammaTable(const double* r, const double* g, const double* b, int n);
    // Never use the display's gamma transfer while on. Switching on under a
    // hardware calibration moves the same gammas or tables into software and
    // gives the display a neutral transfer; switching off tries the hardware
    // again with them.
    static void forceSoftwareCalibration(bool on);
    static std::int32_t getCalibrationMode();

    // x held within [0, 1]; under strict_match a value outside (or NaN) raises.
    static double limitvalue(double x);
    // Resamples samples, taken as equally spaced over [0, 1], into a table of
    // the calibration's table size by linear interpolation.
    static void interpolateDiscreteSamplesInLinearFunction(const std::vector<double>& samples,
                                                           std::vector<double>& table);

    // The active conversions, installed by the calibration calls only.
    static SetFunction set_;
    static GetFunction get_;

    // The conversions that set_ and get_ choose from.
    static void set_direct(Color* c, double r, double g, double b, double a);
    static void set_correct_value(Color* c, double r, double g, double b, double a);
    static void set_correct_table(Color* c, double r, double g, double b, double a);
    static void get_direct(const Color& c, double& r, double& g, double& b, double& a);
    static void get_restore_gamma(const Color& c, double& r, double& g, double& b, double& a);
    static void get_restore_table(const Color& c, double& r, double& g, double& b, double& a);

private:
    friend class RunHeader;  // the calibration in file headers

    struct Uncalibrated {};
    constexpr Color(double r, double g, double b, double a, Uncalibrated) : r(r), g(g), b(b), a(a) {}

    using RestoreTable = std::multimap<double, double>;

    static void releaseHardwareTransfer();
    static void enterSoftwareGammaValue();
    static void enterSoftwareGammaTable();
    static void install(SetFunction set, GetFunction get, std::int32_t mode);
    static bool hardwareAccepts(void (*load)());
    static double tableEntry(const std::vector<double>& table, double level);
    static double restoredLevel(const RestoreTable& table, double stored);

    static std::int32_t calibration_mode_;
    static bool force_software_calibration_;
    static double gamma_r_, gamma_g_, gamma_b_;
    static double gamma_r_inversed_, gamma_g_inversed_, gamma_b_inversed_;
    static std::int32_t table_size_;
    static std::vector<double> table_r_, table_g_, table_b_;
    static RestoreTable restore_table_r_, restore_table_g_, restore_table_b_;
};

}  // namespace Fovix

#endif

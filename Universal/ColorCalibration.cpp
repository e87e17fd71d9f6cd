/*
 * Chooses how every colour is calibrated. setGammaValue and setGammaTable first store the gammas
 * or the resampled tables with their inverse lookups, then try to load them into the display
 * through Display's gamma calls. On success they install the direct conversions and a hardware
 * mode; on refusal they either throw (under strict_match) or install the software conversions.
 * forceSoftwareCalibration flips a flag that makes hardwareAccepts refuse without touching the
 * display, then moves a hardware calibration into software or, when cleared, repeats the
 * calibration call with the stored values.
 */
#include "Color.h"

#include "Display.h"
#include "Exception.h"

#include <typeinfo>

// The calibration calls: they reach the display's gamma transfer through the
// Display facade, and install the conversion pair that every colour goes through.

namespace Fovix {

namespace {

const char* const refusedMessage = "Failed to set color calibration table for the video renderer.";
const char* const unmatchedMessage =
    "Failed to set color calibration table because table sizes were unmatched between R/G/B tables.";
const char* const emptyMessage = "Failed to set color calibration table because a table had no entries.";

const std::int32_t calibrationTableSize = 256;

}  // namespace

void Color::install(SetFunction set, GetFunction get, std::int32_t mode) {
    set_ = set;
    get_ = get;
    calibration_mode_ = mode;
}

// True only if load ran without an Exception; while software calibration is forced, load is never
// called, so the display's transfer stays as it is.
bool Color::hardwareAccepts(void (*load)()) {
    if (force_software_calibration_)
        return false;
    try {
        load();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A gamma of 1 per channel is the neutral transfer; a display that refuses it is left alone.
void Color::releaseHardwareTransfer() {
    try {
        Display::setGammaValue(1.0, 1.0, 1.0);
    } catch (const Exception&) {
        // a display that takes no gamma transfer has none loaded either
    }
}

// The inverses must exist before the conversions that use them are installed; gray is then
// re-stored through the new correction, and the mode is recorded last.
void Color::enterSoftwareGammaValue() {
    gamma_r_inversed_ = 1.0 / gamma_r_;
    gamma_g_inversed_ = 1.0 / gamma_g_;
    gamma_b_inversed_ = 1.0 / gamma_b_;
    set_ = &set_correct_value;
    get_ = &get_restore_gamma;
    set_correct_value(&gray, 0.5, 0.5, 0.5, 1);
    calibration_mode_ = SOFTWARE_GAMMA_VALUE;
}

void Color::enterSoftwareGammaTable() { install(&set_correct_table, &get_restore_table, SOFTWARE_GAMMA_TABLE); }

// Stored before the attempt: the capture-free lambda reads these statics, and the software
// fall-back and forceSoftwareCalibration need them too.
void Color::setGammaValue(double r, double g, double b) {
    gamma_r_ = r;
    gamma_g_ = g;
    gamma_b_ = b;
    if (hardwareAccepts([] { Display::setGammaValue(gamma_r_, gamma_g_, gamma_b_); })) {
        install(&set_direct, &get_direct, HARDWARE_GAMMA_VALUE);
        return;
    }
    if (strict_match)
        throw Exception(typeid(Color), "API ERROR", refusedMessage);
    enterSoftwareGammaValue();
}

void Color::setGammaTable(const std::vector<double>& r, const std::vector<double>& g,
                          const std::vector<double>& b) {
    // Empty tables are always refused; unequal sizes only under strict_match, since each table is
    // resampled on its own to the same 256 entries.
    if (r.empty() || g.empty() || b.empty())
        throw Exception(typeid(Color), "API ERROR", emptyMessage);
    if (strict_match && (r.size() != g.size() || r.size() != b.size()))
        throw Exception(typeid(Color), "API ERROR", unmatchedMessage);

    table_size_ = calibrationTableSize;
    std::vector<double> tr, tg, tb;
    interpolateDiscreteSamplesInLinearFunction(r, tr);
    interpolateDiscreteSamplesInLinearFunction(g, tg);
    interpolateDiscreteSamplesInLinearFunction(b, tb);
    table_r_.swap(tr);
    table_g_.swap(tg);
    table_b_.swap(tb);

    // The inverse lookups answer for these tables alone: entries of an earlier
    // calibration would pile up and answer first for keys they share.
    RestoreTable rr, rg, rb;
    // Level of entry i is i / 255, so entry 128 maps to about 0.50196; a multimap keeps every
    // level when several levels share one device value.
    for (std::int32_t i = 0; i < table_size_; ++i) {
        const double level = static_cast<double>(i) / (table_size_ - 1);
        rr.insert({table_r_[i], level});
        rg.insert({table_g_[i], level});
        rb.insert({table_b_[i], level});
    }
    restore_table_r_.swap(rr);
    restore_table_g_.swap(rg);
    restore_table_b_.swap(rb);

    if (hardwareAccepts([] { Display::setGammaTable(table_r_, table_g_, table_b_); })) {
        install(&set_direct, &get_direct, HARDWARE_GAMMA_TABLE);
        return;
    }
    if (strict_match)
        throw Exception(typeid(Color), "API ERROR", refusedMessage);
    enterSoftwareGammaTable();
}

// The n entries of each array are copied into vectors before the shared checks run.
void Color::setGammaTable(const double* r, const double* g, const double* b, int n) {
    if (n <= 0 || r == nullptr || g == nullptr || b == nullptr)
        throw Exception(typeid(Color), "API ERROR", emptyMessage);
    setGammaTable(std::vector<double>(r, r + n), std::vector<double>(g, g + n), std::vector<double>(b, b + n));
}

void Color::forceSoftwareCalibration(bool on) {
    force_software_calibration_ = on;
    if (on) {
        // Read before any mode change, because enterSoftwareGamma* overwrites calibration_mode_.
        const bool inHardware = calibration_mode_ == HARDWARE_GAMMA_VALUE ||
                                calibration_mode_ == HARDWARE_GAMMA_TABLE;
        // Correcting in software on top of a loaded gamma transfer would correct
        // twice: the display is given a neutral transfer, where it takes one.
        if (inHardware)
            releaseHardwareTransfer();
        if (calibration_mode_ == HARDWARE_GAMMA_VALUE)
            enterSoftwareGammaValue();
        else if (calibration_mode_ == HARDWARE_GAMMA_TABLE)
            enterSoftwareGammaTable();
        return;
    }
    // The flag is already false here, so the repeated call really tries the hardware; under
    // strict_match a refusal now throws.
    if (calibration_mode_ == SOFTWARE_GAMMA_VALUE) {
        setGammaValue(gamma_r_, gamma_g_, gamma_b_);
    } else if (calibration_mode_ == SOFTWARE_GAMMA_TABLE) {
        // Copies, so that setGammaTable's arguments are not the very tables it swaps out.
        const std::vector<double> r = table_r_, g = table_g_, b = table_b_;
        setGammaTable(r, g, b);
    }
}

}  // namespace Fovix

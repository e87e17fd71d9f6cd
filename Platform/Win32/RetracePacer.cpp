#include "RetracePacer.h"

#include <algorithm>
#include <cmath>

namespace Fovix {

namespace {

// The kernel display interface's records, as gdi32 takes them.
struct OpenAdapterFromHdc {
    HDC hdc;
    UINT adapter;
    LUID luid;
    UINT sourceId;
};
struct WaitForVerticalBlank {
    UINT adapter;
    UINT device;
    UINT sourceId;
};
struct CloseAdapter {
    UINT adapter;
};
using OpenAdapterFunction = LONG(APIENTRY*)(OpenAdapterFromHdc*);
using WaitFunction = LONG(APIENTRY*)(const WaitForVerticalBlank*);
using CloseFunction = LONG(APIENTRY*)(const CloseAdapter*);

// A swap needs this long before its blank (in milliseconds); one that ends
// more than a quarter period after its blank was held up and counts from the
// next blank.
constexpr double swap_lead = 1.0;
constexpr double miss_grace = 0.25;
// The wait for the display's blank starts this long before the grid's time.
constexpr double blank_wait_lead = 2.0;
// Sleeping rounds up to the system's timer tick (up to 15.6 ms): only this
// long before the time is slept through, the rest is spun.
constexpr double sleep_margin = 17.0;

template <typename F>
F entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

double counterFrequency() {
    LARGE_INTEGER counts;
    QueryPerformanceFrequency(&counts);
    return static_cast<double>(counts.QuadPart);
}

}  // namespace

RetracePacer::RetracePacer(HDC deviceContext, double refreshRate)
    : frequency(counterFrequency()), period(frequency / refreshRate), grid(period) {
    grid.start(now());

    HMODULE gdi = GetModuleHandleA("gdi32.dll");
    const auto open = gdi ? entry<OpenAdapterFunction>(gdi, "D3DKMTOpenAdapterFromHdc") : nullptr;
    waitForBlank = gdi ? reinterpret_cast<void*>(entry<WaitFunction>(gdi, "D3DKMTWaitForVerticalBlankEvent"))
                       : nullptr;
    closeAdapter = gdi ? reinterpret_cast<void*>(entry<CloseFunction>(gdi, "D3DKMTCloseAdapter")) : nullptr;
    OpenAdapterFromHdc request{};
    request.hdc = deviceContext;
    if (!open || !waitForBlank || !closeAdapter || open(&request) != 0)
        return;
    adapter = request.adapter;
    sourceId = request.sourceId;
    // A wait that fails, or takes far longer than a refresh, is not used.
    const double before = now();
    if (!waitForVblank() || now() - before > 3 * period) {
        const CloseAdapter close{adapter};
        reinterpret_cast<CloseFunction>(closeAdapter)(&close);
        adapter = 0;
        return;
    }
    grid.addStamp(0, now());
}

RetracePacer::~RetracePacer() {
    if (adapter) {
        const CloseAdapter close{adapter};
        reinterpret_cast<CloseFunction>(closeAdapter)(&close);
    }
}

double RetracePacer::now() const {
    LARGE_INTEGER counts;
    QueryPerformanceCounter(&counts);
    return static_cast<double>(counts.QuadPart);
}

void RetracePacer::waitUntil(double time) const {
    const double margin = sleep_margin * frequency / 1000;
    while (time - now() > margin)
        Sleep(1);
    while (now() < time)
        SwitchToThread();
}

bool RetracePacer::waitForVblank() const {
    const WaitForVerticalBlank wait{adapter, 0, sourceId};
    return reinterpret_cast<WaitFunction>(waitForBlank)(&wait) == 0;
}

void RetracePacer::waitToSwap(std::uint64_t target) {
    const double ms = frequency / 1000;
    std::uint64_t vblank = std::max(target, grid.firstAfter(now() + swap_lead * ms));
    if (hasSwapped && vblank <= lastVblank)
        vblank = lastVblank + 1;
    targetVblank = vblank;
    if (!adapter) {
        waitUntil(grid.timeOf(vblank));
        return;
    }
    waitUntil(grid.timeOf(vblank) - blank_wait_lead * ms);
    if (waitForVblank()) {
        // The blank that came is the grid's nearest one; it sets the grid's phase.
        const double time = now();
        const double passed = std::round((time - grid.timeOf(vblank)) / period);
        targetVblank = vblank + static_cast<std::uint64_t>(std::max(0.0, passed));
        grid.addStamp(targetVblank, time);
    }
}

SwapStamp RetracePacer::swapped() {
    const double done = now();
    std::uint64_t vblank = targetVblank;
    if (done > grid.timeOf(vblank) + miss_grace * period)
        vblank = std::max(vblank + 1, grid.firstAfter(done - miss_grace * period));
    hasSwapped = true;
    lastVblank = vblank;
    SwapStamp stamp;
    stamp.counted = true;
    stamp.vblank = vblank;
    stamp.onset = Clock(static_cast<unsigned long long>(std::llround(grid.timeOf(vblank))));
    return stamp;
}

}  // namespace Fovix

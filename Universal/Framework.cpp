#include "Framework.h"

#include "AppState.h"
#include "Clock.h"
#include "File.h"
#include "Input.h"
#include "Math/Random.h"
#include "VariableMonitor.h"

namespace Fovix {

bool is_initialized = false;

void initialize() {
    if (!is_initialized) {
        randomize();
        AppState::initialize();
        Clock::initialize();  // nothing to do on Linux
        Input::initialize();
#ifdef _WIN32
        // Windows has no input listener: the keyboard queries handle the window messages.
        VariableMonitor_Console::initialize();
#else
        Input::startListener();
#endif
        File::initialize();
    }
    is_initialized = true;
}

}  // namespace Fovix

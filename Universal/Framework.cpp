#include "Framework.h"

#include "AppState.h"
#include "File.h"
#include "Input.h"
#include "Math/Random.h"

namespace Fovix {

bool is_initialized = false;

void initialize() {
    if (!is_initialized) {
        randomize();
        AppState::initialize();
        Input::initialize();
        Input::startListener();
        File::initialize();
    }
    is_initialized = true;
}

} // namespace Fovix

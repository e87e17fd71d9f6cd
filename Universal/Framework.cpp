#include "Framework.h"

#include "AppState.h"
#include "File.h"
#include "Math/Random.h"

namespace Fovix {

bool is_initialized = false;

void initialize() {
    if (!is_initialized) {
        randomize();
        AppState::initialize();
        File::initialize();
    }
    is_initialized = true;
}

} // namespace Fovix

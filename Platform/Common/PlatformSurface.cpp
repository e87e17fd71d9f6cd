// The API...Properties classes that each platform declares on its own (their
// private parts differ) must still offer the platform-independent code the
// same surface. Compiled on every platform, this file fails the build where a
// member is missing or its signature drifts; it defines nothing.
#include "APIApplicationProperties.h"
#include "APICanvasProperties.h"
#include "APIInputProperties.h"
#include "APIKeyboardProperties.h"
#include "APIMouseProperties.h"

#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace Fovix {
namespace {

// Taking a member's address as exactly this type compiles only where the
// member has exactly this signature (overloads included).
template <typename Member>
constexpr bool offers(Member) {
    return true;
}

using Canvas_ = APICanvasProperties;
using Table = const std::vector<double>&;
static_assert(offers<void (Canvas_::*)()>(&Canvas_::generateCanvasInstance));
static_assert(offers<void (Canvas_::*)(int, int, int, double)>(&Canvas_::generateCanvasInstance));
static_assert(offers<void (Canvas_::*)()>(&Canvas_::flip));
static_assert(offers<SwapStamp (Canvas_::*)(std::uint64_t)>(&Canvas_::swap));
static_assert(offers<void (Canvas_::*)()>(&Canvas_::makeCurrent));
static_assert(offers<void (Canvas_::*)()>(&Canvas_::saveGammaValue));
static_assert(offers<void (Canvas_::*)(double, double, double)>(&Canvas_::setGammaValue));
static_assert(offers<void (Canvas_::*)(Table, Table, Table)>(&Canvas_::setGammaTable));
static_assert(offers<void (Canvas_::*)()>(&Canvas_::destroyGammaSettings));
static_assert(offers<void (Canvas_::*)()>(&Canvas_::destroyCanvasInstance));
static_assert(offers<bool (Canvas_::*)() const>(&Canvas_::isActive));
static_assert(offers<int (Canvas_::*)() const>(&Canvas_::getGammaState));
// Windows sets its swaps up on the first question, so this one is not const there.
static_assert(std::is_same_v<decltype(std::declval<Canvas_&>().countsVblanks()), bool>);
static_assert(offers<int Canvas_::*>(&Canvas_::width) && offers<int Canvas_::*>(&Canvas_::height) &&
              offers<int Canvas_::*>(&Canvas_::colorDepth) && offers<double Canvas_::*>(&Canvas_::refreshRate));
static_assert(offers<const char * Canvas_::*>(&Canvas_::refreshRateSource));
static_assert(Canvas_::GAMMA_NONE == 0 && Canvas_::GAMMA_VALUE == 1 && Canvas_::GAMMA_TABLE == 2);

using Mouse_ = APIMouseProperties;
static_assert(std::is_same_v<decltype(Mouse_::buttonstate), unsigned char[12]>);
static_assert(std::is_same_v<decltype(Mouse_::position_), Mouse_::Position>);
static_assert(offers<void (*)()>(&Mouse_::initialize) && offers<void (*)()>(&Mouse_::refresh));
static_assert(offers<void (*)(bool)>(&Mouse_::update));
static_assert(offers<void (*)(int&, int&)>(&Mouse_::getPosition));
static_assert(offers<void (*)(int, int, bool)>(&Mouse_::setPosition));
static_assert(offers<bool (*)(Mouse::ButtonCode, Mouse::ButtonState)>(&Mouse_::get));

using Keyboard_ = APIKeyboardProperties;
static_assert(std::is_same_v<decltype(Keyboard_::keybinder), unsigned char[Keyboard::keyCodeCount]>);
static_assert(offers<void (*)()>(&Keyboard_::initialize) && offers<void (*)()>(&Keyboard_::bindKeyCode));
static_assert(offers<void (*)()>(&Keyboard_::update) && offers<void (*)()>(&Keyboard_::refresh));
static_assert(offers<bool (*)(Keyboard::KeyCode, Keyboard::KeyState)>(&Keyboard_::get));
static_assert(offers<bool (*)()>(&Keyboard_::allReleased) && offers<bool (*)()>(&Keyboard_::available));
static_assert(offers<int (*)(const Keyboard::KeyCode*, int, bool, double, Clock&)>(&Keyboard_::waitAny));

using Input_ = APIInputProperties;
static_assert(offers<void (*)()>(&Input_::initialize) && offers<bool (*)()>(&Input_::startListener));
static_assert(offers<void (*)()>(&Input_::stopListener) && offers<bool (*)()>(&Input_::listening));
static_assert(offers<void (*)()>(&Input_::processMessages));
static_assert(std::is_same_v<decltype(Input_::storeLock), std::mutex>);

using Application_ = APIApplicationProperties;
static_assert(std::is_same_v<decltype(Application_::startupinfo), Application_>);
static_assert(offers<void (Application_::*)(int)>(&Application_::setThreadPriority));
static_assert(offers<int (Application_::*)() const>(&Application_::getThreadPriority));

}  // namespace
}  // namespace Fovix

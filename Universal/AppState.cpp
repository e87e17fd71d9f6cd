/*
 * Forwards thread priority requests to the application record's API. initialize() must run before
 * any set or get, because api_ is null until it does.
 */
#include "AppState.h"

#include "APIApplicationProperties.h"

namespace Fovix {

APIApplicationProperties* AppState::api_ = nullptr;

void AppState::initialize() {
    api_ = &APIApplicationProperties::startupinfo;
    setThreadPriority(NORMAL);
}

void AppState::setThreadPriority(ThreadPriority p) { api_->setThreadPriority(p); }

AppState::ThreadPriority AppState::getThreadPriority() {
    return static_cast<ThreadPriority>(api_->getThreadPriority());
}

}  // namespace Fovix

#ifndef FOVIX_FRAMEWORK_H
#define FOVIX_FRAMEWORK_H

// The experiment's entry: the framework owns main(), starts its services and
// then calls this function, which the user program defines.
void fovix_main();

namespace Fovix {

// False at program load; true once initialize() has run to the end.
extern bool is_initialized;

// Starts the framework's services once: the random generator, the thread
// priority, the input store and its listener, the standard folders.
// Later calls only leave is_initialized true. A step that throws leaves it false.
void initialize();

}  // namespace Fovix

#endif

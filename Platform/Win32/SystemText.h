#ifndef FOVIX_SYSTEM_TEXT_H
#define FOVIX_SYSTEM_TEXT_H

#include <string>

namespace Fovix {

// The system's text for an error code of GetLastError() (FormatMessage's),
// without its closing full stop and line break: "Access is denied"; "system
// error <code>" when the system has none.
std::string systemText(unsigned long code);

}  // namespace Fovix

#endif

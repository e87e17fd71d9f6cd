#ifndef FOVIX_NEW_FILES_H
#define FOVIX_NEW_FILES_H

// The framework's files never take the place of another file (internal to
// the framework). Each takes the name asked for or, when a file holds it, the
// first free one of name_2, name_3, ... (before the extension); the folders
// missing on the way are made. A failure throws "FILE ACCESS ERROR" on behalf
// of `owner`, naming the step that failed and the system's reason:
//
//   cannot create the folder "/media/usb/run" for the data file "/media/usb/run/p1.tsv": Read-only file system.
//   cannot create the frame log "/data/frames.tsv": Permission denied.
//   cannot save the timing report "/data/frames.png": No space left on device.

#include <memory>
#include <string>
#include <typeinfo>

namespace Fovix {

class SyncedFile;

namespace NewFiles {

// A file that grows by synced records (the data file, the streamed frame
// log), created empty; `used` gets its name.
std::unique_ptr<SyncedFile> create(const std::string& path, const std::type_info& owner, const std::string& what,
                                   std::string& used);

// A whole file that appears at once (the saved frame log, the timing report):
// the bytes go to a temporary file beside it, synced, which then takes the
// name. A failure leaves no file behind and every other file as it was.
// Returns the name used.
std::string save(const std::string& path, const std::string& bytes, const std::type_info& owner,
                 const std::string& what);

}  // namespace NewFiles
}  // namespace Fovix

#endif

// libFuzzer target: File::decodePath on arbitrary strings (embedded NULs
// included). Any input either decodes or raises a Fovix::Exception.
#include "Exception.h"
#include "File.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    try {
        volatile size_t length = Fovix::File::decodePath(path).size();
        (void)length;
    } catch (const Fovix::Exception&) {
    }
    try {
        volatile size_t length = Fovix::File::decodePath(path.c_str()).size();
        (void)length;
    } catch (const Fovix::Exception&) {
    }
    return 0;
}

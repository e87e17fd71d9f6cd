// libFuzzer target: Image::load on arbitrary bytes. Any input either loads or
// raises a Fovix::Exception; a crash or a sanitizer report is a failure.
#include "Exception.h"
#include "Image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per process, rewritten for every input; the extension must be png.
class ScratchFile {
public:
    ScratchFile() {
        char name[] = "/tmp/fovix-fuzz-XXXXXX.png";
        const int fd = mkstemps(name, 4);
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    void write(const uint8_t* data, size_t size) const {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            std::abort();
        if (size > 0 && std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile scratch;
    scratch.write(data, size);
    try {
        Fovix::Image image;
        image.load(scratch.path);
        volatile double pixels = image.getWidth() * image.getHeight();
        (void)pixels;
    } catch (const Fovix::Exception&) {
    }
    return 0;
}

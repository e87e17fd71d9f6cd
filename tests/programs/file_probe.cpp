// A Fovix program that prints, one per line, the current directory in which the
// framework's start-up left it and the folder each path tag stands for.
#include <fovix.h>

#include <iostream>

void fovix_main() {
    std::cout << "cwd=" << Fovix::File::getCurrentDirectory() << "\n";
    for (const Fovix::File::PATH_ID_STRING& entry : Fovix::File::STANDARD_PATH)
        std::cout << entry.tag << "=" << Fovix::File::decodePath(entry.tag) << "\n";
}

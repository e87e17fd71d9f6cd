#ifndef FOVIX_WIN32_MESSAGE_BOX_ANSWERER_H
#define FOVIX_WIN32_MESSAGE_BOX_ANSWERER_H

#include <string>
#include <vector>

// Every program of the Windows tests links MessageBoxAnswerer.cpp: from program
// load on, a message box of the main thread is answered with OK as soon as it
// appears, so that nothing waits for a person. Each box is written to standard
// output as one line
//
//   [message box] CAPTION | TEXT | canvas window: yes/no
//
// ("canvas window" tells whether a "FovixWindow" window still existed then).
// In a test executable an unexpected box also fails the running test.
namespace FovixWinTest {

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    bool canvasWindowExisted;
};

// The boxes answered so far, oldest first.
const std::vector<MessageBoxSeen>& messageBoxes();
void forgetMessageBoxes();
// While set, a box is recorded and answered but does not fail the test.
void expectMessageBoxes(bool expected);

}  // namespace FovixWinTest

#endif

// Trigger codes on a COM port. tests/win32/run-tests maps COM5, through wine's
// registry, to a pseudo-terminal whose other side serial-pty reads into a file
// as a trigger box would receive the bytes.
#include "WinTestSupport.h"

#include "../support/AllocationCounter.h"
#include "../support/TestSupport.h"
#include "SystemText.h"

#include <Clock.h>
#include <Exception.h>
#include <Internal/TriggerPortAccess.h>
#include <TriggerPort.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Fovix;
using FovixTest::expectException;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the trigger box received since the test began.
class ComPort : public ::testing::Test {
protected:
    void SetUp() override {
        name = environment("FOVIX_TEST_SERIAL_PORT");
        capture = environment("FOVIX_TEST_SERIAL_CAPTURE");
        ASSERT_FALSE(name.empty() || capture.empty()) << "no COM port mapped: run through tests/win32/run-tests";
        start = everything().size();
    }

    std::vector<int> everything() const {
        std::ifstream file(capture, std::ios::binary);
        std::vector<int> bytes;
        for (std::istreambuf_iterator<char> i(file), end; i != end; ++i)
            bytes.push_back(static_cast<unsigned char>(*i));
        return bytes;
    }
    // Waits at most `seconds` for `count` bytes; those received so far.
    std::vector<int> received(size_t count, double seconds = 5) const {
        std::vector<int> bytes;
        FovixWinTest::waitUntil(
            [&] {
                const std::vector<int> all = everything();
                bytes.assign(all.begin() + std::min(start, all.size()), all.end());
                return bytes.size() >= count;
            },
            seconds);
        return bytes;
    }

    std::string name, capture;
    size_t start = 0;
};

}  // namespace

// 1,000 codes, every value from 0 to 255 among them: all arrive, in order,
// as sent, through send() and through the flip's way in, which allocates
// nothing and is timed.
TEST_F(ComPort, ThousandCodesArriveExactlyInOrder) {
    TriggerPort port(name, 115200);
    std::vector<int> sent;
    sent.reserve(1000);
    for (int i = 0; i < 500; ++i) {
        const int code = i * 73 % 256;
        const Clock before;
        const Clock written = port.send(code);
        EXPECT_LE(before, written);
        EXPECT_LE(written, Clock());
        sent.push_back(code);
    }
    FovixTest::startCountingAllocations();
    for (int i = 500; i < 1000; ++i) {
        const TriggerWrite write = TriggerPortAccess::writeNow(port, static_cast<unsigned char>(i * 73 % 256));
        EXPECT_TRUE(write.written);
        EXPECT_LE(write.called, write.done);
        sent.push_back(i * 73 % 256);
    }
    EXPECT_EQ(FovixTest::stopCountingAllocations(), 0);
    EXPECT_EQ(received(sent.size()), sent);
    EXPECT_EQ(port.failedWrites(), 0);
}

// The reset follows after the pulse width from the port's own thread, a code
// before it replaces it, and the destructor still writes a pending one.
TEST_F(ComPort, ResetCodesFollowAfterThePulseWidth) {
    auto port = std::make_unique<TriggerPort>(name, 9600);
    port->setPulse(20, 0);
    const Clock sent = port->send(7);
    EXPECT_LT((Clock() - sent).at_msec(), 15.0) << "send waited for the reset";
    ASSERT_EQ(received(2), (std::vector<int>{7, 0}));
    EXPECT_GE(port->lastPulseWidth(), 20.0);
    EXPECT_LT(port->lastPulseWidth(), 500.0);

    port->setPulse(50, 255);
    port->send(1);
    Sleep(15);
    port->send(2);
    port.reset();
    EXPECT_EQ(received(5), (std::vector<int>{7, 0, 1, 2, 255}));
}

// Refusals with the system's reasons (wine's texts differ from Windows's: "File
// not found" for "The system cannot find the file specified"); a refused second
// opener leaves the first port working.
TEST_F(ComPort, RefusesMissingBusyAndOtherPorts) {
    const struct {
        std::string name;
        int speed;
        std::string title, message;
    } refused[] = {
        {"COM9", 115200, "PORT ACCESS ERROR",
         "cannot open the port \"COM9\": " + systemText(ERROR_FILE_NOT_FOUND) + "."},
        {"NUL", 115200, "PORT ACCESS ERROR", "cannot open the port \"NUL\": it is not a serial port."},
        {"LPT1", 115200, "HARDWARE NOT SUPPORTED",
         "parallel ports are not supported: \"LPT1\" (use a serial or USB trigger box)."},
        {"\\\\.\\lpt2", 115200, "HARDWARE NOT SUPPORTED",
         "parallel ports are not supported: \"\\\\.\\lpt2\" (use a serial or USB trigger box)."},
        {name, 14400, "ARGUMENT ERROR",
         "the speed 14400 is not one of the serial port speeds 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
         "115200, 230400, 460800, 500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, "
         "3500000 and 4000000."},
    };
    for (const auto& c : refused)
        expectException([&] { TriggerPort port(c.name, c.speed); }, typeid(TriggerPort), c.title, c.message);

    TriggerPort first(name, 115200);
    for (const std::string& again : {name, "\\\\.\\" + name})
        expectException([&] { TriggerPort second(again, 115200); }, typeid(TriggerPort), "PORT ACCESS ERROR",
                        "cannot open the port \"" + again + "\": " + systemText(ERROR_BUSY) + ".");
    first.send(42);
    EXPECT_EQ(received(1), (std::vector<int>{42}));
}

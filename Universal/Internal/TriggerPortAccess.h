#ifndef FOVIX_TRIGGER_PORT_ACCESS_H
#define FOVIX_TRIGGER_PORT_ACCESS_H

// How the framework sends a trigger code at a flip: the canvas, as soon as it
// knows the frame is on screen (the swap's completion), writes the code on its
// own thread and keeps the write's time in the frame's record. The write is the
// one send() makes, without its exceptions: it waits for nothing but the port's
// lock (held by the port's writer thread only while it writes a reset), never
// for the device, and allocates nothing. A failure is kept by the port, so its
// next send() throws it and failure() tells it; the flip itself never throws.
//
//   const TriggerWrite write = TriggerPortAccess::writeNow(port, 12);
//   record.trigger = 12;
//   record.triggerTime = write.written ? write.done : Clock(0ULL);

#include "Clock.h"
#include "TriggerPort.h"

namespace Fovix {

// What one write of a code did.
struct TriggerWrite {
    bool written = false;  // false: it failed (the port keeps why)
    Clock called{0ULL};    // when the write was asked for
    Clock done{0ULL};      // when the system had the byte: the code's time
};

class TriggerPortAccess {
public:
    static TriggerWrite writeNow(TriggerPort& port, unsigned char code) noexcept;
};

}  // namespace Fovix

#endif

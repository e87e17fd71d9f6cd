#ifndef FOVIX_TEST_FRAME_WITNESS_H
#define FOVIX_TEST_FRAME_WITNESS_H

// An independent witness of which vblank each frame appeared at: a connection
// of its own that receives, in the X server's own order, a Damage report for
// every copy into the canvas's window and a Present notification of every
// vblank (its own, each asked for half a second ahead on a window of its own,
// so each is the event of its vblank) besides those the canvas asks for. A frame appeared at the
// vblank of the first of the witness's own notifications after its copy. The
// copy is ambiguous where a notification of the canvas's with that vblank's
// count or a later one came before it (one asked for less than half a period
// ahead comes at once, before its vblank), where one of the canvas's with an
// earlier count came after it (Xvfb times each request's notification on a
// millisecond timer of its own, so those of one vblank may lie on both sides
// of a copy), where the notification of the vblank before did not come before
// it, where a notification of its vblank came with a later count than its own
// (a timer fired late: the server's order and its count disagree), or where
// two copies share a vblank.
//
//   FrameWitness witness(canvasWindow);
//   ... flips ...
//   witness.stop();
//   for (const FrameWitness::Copy& c : witness.copies()) ...  // c.vblank, c.ambiguous

#include <xcb/damage.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace FovixTest {

class FrameWitness {
public:
    struct Copy {
        std::uint64_t vblank = 0;  // the vblank of the first notification after the copy
        bool ambiguous = false;
    };

    explicit FrameWitness(std::uint32_t window) : watched(window) {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            throw std::runtime_error("FrameWitness: no X display");
        const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
        const xcb_query_extension_reply_t* presentExtension = xcb_get_extension_data(connection, &xcb_present_id);
        if (!damageExtension || !damageExtension->present || !presentExtension || !presentExtension->present)
            throw std::runtime_error("FrameWitness: the server lacks Damage or Present");
        damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;
        presentOpcode = presentExtension->major_opcode;
        std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
        std::free(
            xcb_present_query_version_reply(connection, xcb_present_query_version(connection, 1, 0), nullptr));

        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        own = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_damage_create(connection, xcb_generate_id(connection), watched,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        for (xcb_window_t w : {watched, own})
            xcb_present_select_input(connection, xcb_generate_id(connection), w,
                                     XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_present_notify_msc(connection, own, 0, 0, 0, 0);  // answers at once with the count now
        xcb_flush(connection);
        thread = std::thread([this] { follow(); });
    }
    ~FrameWitness() {
        stop();
        xcb_disconnect(connection);
    }
    FrameWitness(const FrameWitness&) = delete;
    FrameWitness& operator=(const FrameWitness&) = delete;

    // Waits until the notifications of the vblanks just past have come, then stops.
    void stop() {
        if (!thread.joinable())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopping = true;
        thread.join();
    }

    // Every copy seen, in order (after stop()). A copy whose vblank the
    // canvas was notified of with a later count (its timer fired late) is
    // ambiguous too.
    const std::vector<Copy>& copies() {
        for (Copy& copy : copied) {
            const auto found = canvasCounts.find(copy.vblank);
            if (found != canvasCounts.end() && found->second != copy.vblank)
                copy.ambiguous = true;
        }
        return copied;
    }

private:
    static constexpr std::uint64_t ask_ahead = 30;

    void follow() {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 2;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // where allowed
        bool pendingCopy = false;
        pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
        while (!stopping) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                if (xcb_connection_has_error(connection))
                    return;
                poll(&readable, 1, 5);
                continue;
            }
            if ((event->response_type & 0x7f) == damageNotify && lastOwn == 0) {
                // the report that comes with the Damage object's creation
            } else if ((event->response_type & 0x7f) == damageNotify) {
                if (pendingCopy)  // two copies without a vblank between them
                    copied.push_back({lastOwn, true});
                pendingCopy = true;
                ownBeforeCopy = lastOwn;
                labelBeforeCopy = canvasLabel;
                labelAfterCopy = UINT64_MAX;
            } else if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
                const auto* n = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
                if (n->extension == presentOpcode && n->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                    n->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
                    if (n->window == own) {
                        // Asked for long before: the event of vblank `serial`.
                        const std::uint64_t vblank = asked == 0 ? n->msc : vblankOf(n->serial);
                        if (pendingCopy) {
                            copied.push_back({vblank, ownBeforeCopy + 1 != vblank || n->msc != vblank ||
                                                          labelBeforeCopy >= vblank || labelAfterCopy < vblank});
                            pendingCopy = false;
                        }
                        lastOwn = vblank;
                        askUpTo(vblank + ask_ahead);
                    } else {
                        canvasCounts.emplace(canvasVblank(*n), static_cast<std::uint64_t>(n->msc));
                        canvasLabel = std::max(canvasLabel, static_cast<std::uint64_t>(n->msc));
                        if (pendingCopy)
                            labelAfterCopy = std::min(labelAfterCopy, canvasVblank(*n));
                    }
                }
            }
            std::free(event);
        }
    }

    // The vblank a notification of the canvas's is for: the canvas numbers
    // those it asks for by their vblank (less the top bit), which a late timer
    // does not change; others by their count.
    static std::uint64_t canvasVblank(const xcb_present_complete_notify_event_t& n) {
        const std::uint32_t low = static_cast<std::uint32_t>(n.msc) & 0x7fffffffu;
        const auto behind = static_cast<std::int32_t>(low - n.serial);
        return (n.serial & 0x80000000u) == 0 && behind >= 0 && behind < 64
                   ? n.msc - static_cast<std::uint64_t>(behind)
                   : n.msc;
    }

    // The full count of a serial (the low 32 bits of the vblank asked for).
    std::uint64_t vblankOf(std::uint32_t serial) const {
        return lastOwn + static_cast<std::uint64_t>(static_cast<std::int64_t>(
                             static_cast<std::int32_t>(serial - static_cast<std::uint32_t>(lastOwn))));
    }

    void askUpTo(std::uint64_t msc) {
        if (asked == 0)
            asked = msc - ask_ahead;
        for (; asked < msc; ++asked)
            xcb_present_notify_msc(connection, own, static_cast<std::uint32_t>(asked + 1), asked + 1, 0, 0);
        xcb_flush(connection);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t watched;
    xcb_window_t own = 0;
    std::uint8_t damageNotify = 0;
    std::uint8_t presentOpcode = 0;
    std::uint64_t lastOwn = 0;      // the last vblank of the witness's own notifications
    std::uint64_t canvasLabel = 0;  // the highest count of the canvas's notifications
    std::uint64_t ownBeforeCopy = 0;
    std::uint64_t labelBeforeCopy = 0;
    std::uint64_t labelAfterCopy = 0;  // the lowest count of the canvas's notifications since
    std::uint64_t asked = 0;
    std::vector<Copy> copied;
    std::map<std::uint64_t, std::uint64_t> canvasCounts;  // the count of the canvas's notification of each vblank
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace FovixTest

#endif

#pragma once
// Serves the calling thread's messages while a dialog of another program is up, so the program's
// timers and painting go on; it ends when the dialog's answer is in, or when the thread is told
// to quit (the caller ends the dialog and posts the quit again).
#include <functional>
#include <vector>

#include "os/msg/Loop.h"

namespace os::dialog {

class ModalLoop {
public:
    enum class End { done, quit, failed };

    // `everyTick` runs every `tickMs` while the loop waits.
    explicit ModalLoop(std::function<void()> everyTick = {}, unsigned tickMs = 100);
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Calls `onReady` from inside the loop whenever `fd` is ready; answers the watch's id, 0 when
    // it cannot be watched. A callback may end its own watch.
    int watch(int fd, short events, msg::DescriptorCallback onReady);
    void unwatch(int id);
    // From a callback: the loop asks `done` again before it waits.
    void wake();
    End run(const std::function<bool()>& done);
    int quitCode() const { return quitCode_; }

private:
    static void tick(msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t);

    std::function<void()> everyTick_;
    unsigned tickMs_;
    std::uintptr_t timer_ = 0;
    std::vector<int> watches_;
    int quitCode_ = 0;
    ModalLoop* outer_ = nullptr;
};

}  // namespace os::dialog

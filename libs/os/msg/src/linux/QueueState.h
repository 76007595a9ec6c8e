#pragma once
// Internal state shared by the parts of the message core: window records, the window table and
// the per-thread queues.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/core/Clock.h"
#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "os/msg/Timer.h"
#include "os/msg/Window.h"

namespace os::msg::detail {

struct ThreadQueue;

struct WindowRecord {
    WindowHandle handle;
    std::shared_ptr<ThreadQueue> owner;  // kept after release: other threads may still hold the record
    std::uint32_t ownerThread = 0;
    std::uint16_t classAtom = 0;
    std::string className;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    WindowHandle parent;
    std::uintptr_t menu = 0;
    const void* instance = nullptr;  // the module (os::res::ModuleHandle) it belongs to
    std::atomic<std::intptr_t> userData{0};

    // Owning thread only.
    WindowProc proc = nullptr;
    bool destroying = false;

    // Under the table mutex.
    std::string title;

    // Under the owner's queue mutex.
    Rect client;
    std::vector<Rect> update;  // disjoint rectangles
    bool erase = false;
};

struct Timer {
    WindowHandle window;
    std::uintptr_t id = 0;
    std::uint32_t periodMs = 0;
    TimerProc proc = nullptr;
    Clock::TimePoint due;
};

struct Descriptor {
    int id = 0;
    int fd = -1;
    short events = 0;
    std::shared_ptr<DescriptorCallback> callback;
};

struct SentCall {
    WindowHandle window;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::shared_ptr<ThreadQueue> sender;
    // Under sender->m.
    LResult result = 0;
    bool done = false;
    bool failed = false;  // the window was gone when the call was served
};

// Hands the result to the waiting sender.
void completeSent(SentCall& call, LResult result, bool failed);

struct ThreadQueue {
    explicit ThreadQueue(std::uint32_t thread);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const std::uint32_t threadId;
    int wakeFd = -1;   // eventfd: written by every enqueue from any thread
    int timerFd = -1;  // armed for the next timer while the thread waits on the steady clock

    std::mutex m;
    std::condition_variable cv;
    // Under m.
    bool closed = false;
    bool pendingWake = false;
    std::deque<Message> posted;
    std::deque<Message> input;
    std::deque<std::shared_ptr<SentCall>> sent;
    bool quitPending = false;
    int quitCode = 0;
    std::uint32_t failure = 0;  // the reason the queue failed; 0 while it works
    // Virtual-clock waits: the watcher thread's view of the descriptors.
    bool descriptorsReady = false;
    bool watchArmed = true;
    bool watchStop = false;
    std::vector<int> watchFds;
    std::vector<short> watchEvents;

    // Owning thread only.
    std::vector<std::shared_ptr<WindowRecord>> windows;  // creation order
    std::vector<Timer> timers;
    std::vector<Descriptor> descriptors;
    int nextDescriptorId = 1;
    std::thread watcher;
    int watchControlFd = -1;

    // Marks something new for the owner (under m) and wakes it, whichever way it waits (after
    // m is released).
    void markLocked() { pendingWake = true; }
    void notify();
    // One retrieval pass in priority order; false when nothing is there.
    bool retrieve(Message& out, bool remove);
    // Blocks until something may be there.
    void wait();
    // Serves every message sent from other threads; true when one was served.
    bool serveSent();
    // Runs the callbacks of ready descriptors; true when one ran.
    bool serviceDescriptors();
    // Ends the queue at thread exit: drops windows, timers and descriptors; completes waiting senders.
    void close();

    bool retrieveTimer(Message& out, bool remove);
    bool retrievePaint(Message& out);
    Clock::TimePoint nextTimerDue() const;
    void startWatcher();
    void stopWatcher();
    void watch();
    // Hands the current descriptors to the watcher.
    void updateWatch();
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> currentQueue();

// The live window record, or null.
std::shared_ptr<WindowRecord> findWindow(WindowHandle window);
// Calls the record's procedure (default procedure when it has none). Owning thread.
LResult callProc(const std::shared_ptr<WindowRecord>& record, std::uint32_t message, WParam wParam,
                 LParam lParam);
// Forgets the window's menu bar and destroys its system menu (Menu.cpp).
void releaseWindowMenus(WindowHandle window);
// Removes the window from the table and from its queue, with its timers and queued messages.
void releaseWindow(const std::shared_ptr<WindowRecord>& record);

// Timers of a queue (owner thread).
bool timerExists(ThreadQueue& queue, WindowHandle window, std::uintptr_t id, TimerProc proc);

// Stamp for a message made now.
std::uint32_t tickNow();
Point pointerPosition();
void setPointerPosition(Point p);

// Region helpers.
void addToRegion(std::vector<Rect>& region, const Rect& rect);
void subtractFromRegion(std::vector<Rect>& region, const Rect& rect);
Rect bounds(const std::vector<Rect>& region);
Rect intersect(const Rect& a, const Rect& b);

}  // namespace os::msg::detail

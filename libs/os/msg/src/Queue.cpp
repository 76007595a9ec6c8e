#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "QueueState.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"

namespace os::msg {
namespace DETAIL {
namespace {

// Closes the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue) {
            queue->close();
        }
    }
};
thread_local QueueHolder tQueue;

std::atomic<std::uint64_t> gPointer{0};

void drain(int fd)
{
    std::uint64_t v = 0;
    while (::read(fd, &v, sizeof v) > 0) {
    }
}

void signal(int fd)
{
    const std::uint64_t one = 1;
    // A full counter (never reached) still leaves the descriptor readable.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

int makeEventFd()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "message queue eventfd");
    }
    return fd;
}

timespec toTimespec(Clock::TimePoint t)
{
    const auto ns = std::max<std::int64_t>(t.time_since_epoch().count(), 1);
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

std::uint32_t tickNow() { return static_cast<std::uint32_t>(Clock::current().tickCountMs()); }

Point pointerPosition()
{
    const std::uint64_t v = gPointer.load(std::memory_order_relaxed);
    return Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(v)),
                 static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32))};
}

void setPointerPosition(Point p)
{
    gPointer.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) |
                       (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.y)) << 32),
                   std::memory_order_relaxed);
}

std::shared_ptr<ThreadQueue> currentQueue()
{
    if (!tQueue.queue) {
        tQueue.queue = std::make_shared<ThreadQueue>(currentThreadId());
    }
    return tQueue.queue;
}

ThreadQueue::ThreadQueue(std::uint32_t thread) : threadId(thread)
{
    wakeFd = makeEventFd();
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timerFd < 0) {
        const int e = errno;
        ::close(wakeFd);
        throw std::system_error(e, std::generic_category(), "message queue timerfd");
    }
}

ThreadQueue::~ThreadQueue()
{
    stopWatcher();
    ::close(wakeFd);
    ::close(timerFd);
}

void ThreadQueue::notify()
{
    cv.notify_all();
    signal(wakeFd);
}

void completeSent(SentCall& call, LResult result, bool failed)
{
    ThreadQueue& sender = *call.sender;
    {
        std::lock_guard<std::mutex> g(sender.m);
        call.result = result;
        call.failed = failed;
        call.done = true;
    }
    sender.cv.notify_all();
}

bool ThreadQueue::serveSent()
{
    bool served = false;
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> g(m);
            if (sent.empty()) {
                return served;
            }
            call = std::move(sent.front());
            sent.pop_front();
        }
        served = true;
        const auto record = findWindow(call->window);
        if (record && record->ownerThread == threadId) {
            completeSent(*call, callProc(record, call->message, call->wParam, call->lParam), false);
        } else {
            completeSent(*call, 0, true);
        }
    }
}

bool ThreadQueue::retrieve(Message& out, bool remove)
{
    bool descriptorsServed = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m);
            pendingWake = false;
        }
        serveSent();
        {
            std::lock_guard<std::mutex> g(m);
            if (!posted.empty()) {
                out = posted.front();
                if (remove) {
                    posted.pop_front();
                }
                return true;
            }
            if (quitPending) {
                out = Message{WindowHandle{}, wm::quit,         static_cast<WParam>(quitCode), 0,
                              tickNow(),      pointerPosition()};
                if (remove) {
                    quitPending = false;
                }
                return true;
            }
        }
        // Callbacks may post, send or queue input: look again, once, from the top.
        if (!descriptorsServed && serviceDescriptors()) {
            descriptorsServed = true;
            continue;
        }
        {
            std::lock_guard<std::mutex> g(m);
            if (!input.empty()) {
                out = input.front();
                if (remove) {
                    input.pop_front();
                }
                return true;
            }
        }
        return retrievePaint(out) || retrieveTimer(out, remove);
    }
}

bool ThreadQueue::retrievePaint(Message& out)
{
    std::lock_guard<std::mutex> g(m);
    for (const auto& w : windows) {
        if (!w->destroying && !w->update.empty()) {
            out = Message{w->handle, wm::paint, 0, 0, tickNow(), pointerPosition()};
            return true;
        }
    }
    return false;
}

bool ThreadQueue::retrieveTimer(Message& out, bool remove)
{
    if (timers.empty()) {
        return false;
    }
    const Clock::TimePoint now = Clock::current().now();
    auto due = std::min_element(timers.begin(), timers.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (due->due > now) {
        return false;
    }
    out = Message{due->window, wm::timer,        due->id, reinterpret_cast<LParam>(due->proc),
                  tickNow(),   pointerPosition()};
    if (remove) {
        // Every expiration up to now is covered by this one message; the phase is kept.
        const Clock::Duration period = std::chrono::milliseconds(due->periodMs);
        due->due += period * ((now - due->due) / period + 1);
    }
    return true;
}

Clock::TimePoint ThreadQueue::nextTimerDue() const
{
    Clock::TimePoint next = Clock::TimePoint::max();
    for (const auto& t : timers) {
        next = std::min(next, t.due);
    }
    return next;
}

void ThreadQueue::wait()
{
    Clock& clock = Clock::current();
    const Clock::TimePoint due = nextTimerDue();
    if (clock.isVirtual()) {
        if (!descriptors.empty() && !watcher.joinable()) {
            startWatcher();
        }
        // Besides the watcher's wake-up, the condition looks at the descriptors itself, so this
        // thread never lets virtual time move on while one of them is ready.
        std::vector<pollfd> fds;
        for (const auto& d : descriptors) {
            fds.push_back({d.fd, d.events, 0});
        }
        std::unique_lock<std::mutex> lock(m);
        clock.waitUntil(lock, cv, due, [&] {
            return pendingWake || descriptorsReady || (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0);
        });
        return;
    }

    itimerspec spec{};
    if (due != Clock::TimePoint::max()) {
        spec.it_value = toTimespec(due);
    }
    ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);

    std::vector<pollfd> fds;
    fds.reserve(2 + descriptors.size());
    fds.push_back({wakeFd, POLLIN, 0});
    fds.push_back({timerFd, POLLIN, 0});
    for (const auto& d : descriptors) {
        fds.push_back({d.fd, d.events, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) > 0) {
        if (fds[0].revents != 0) {
            drain(wakeFd);
        }
        if (fds[1].revents != 0) {
            drain(timerFd);
        }
    }
}

bool ThreadQueue::serviceDescriptors()
{
    bool ran = false;
    if (!descriptors.empty()) {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        for (const auto& d : descriptors) {
            fds.push_back({d.fd, d.events, 0});
            ids.push_back(d.id);
        }
        if (::poll(fds.data(), fds.size(), 0) > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                // An earlier callback may have unregistered this one.
                auto it = std::find_if(descriptors.begin(), descriptors.end(),
                                       [&](const Descriptor& d) { return d.id == ids[i]; });
                if (it == descriptors.end()) {
                    continue;
                }
                const auto callback = it->callback;
                (*callback)(fds[i].revents);
                ran = true;
            }
        }
    }
    if (watcher.joinable()) {
        bool rearm = false;
        {
            std::lock_guard<std::mutex> g(m);
            rearm = !watchArmed;
            descriptorsReady = false;
            watchArmed = true;
        }
        if (rearm) {
            signal(watchControlFd);
        }
    }
    return ran;
}

void ThreadQueue::startWatcher()
{
    watchControlFd = makeEventFd();
    updateWatch();
    watcher = std::thread([this] { watch(); });
}

void ThreadQueue::stopWatcher()
{
    if (!watcher.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> g(m);
        watchStop = true;
    }
    signal(watchControlFd);
    watcher.join();
    ::close(watchControlFd);
    watchControlFd = -1;
}

void ThreadQueue::updateWatch()
{
    {
        std::lock_guard<std::mutex> g(m);
        watchFds.clear();
        watchEvents.clear();
        for (const auto& d : descriptors) {
            watchFds.push_back(d.fd);
            watchEvents.push_back(d.events);
        }
    }
    if (watchControlFd >= 0) {
        signal(watchControlFd);
    }
}

// Runs beside a thread that waits on a virtual clock: turns descriptor readiness into a wake-up of
// that wait. It waits in poll() only, so it never holds virtual time back.
void ThreadQueue::watch()
{
    for (;;) {
        std::vector<pollfd> fds{{watchControlFd, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> g(m);
            if (watchStop) {
                return;
            }
            if (watchArmed) {
                for (std::size_t i = 0; i < watchFds.size(); ++i) {
                    fds.push_back({watchFds[i], watchEvents[i], 0});
                }
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            drain(watchControlFd);
        }
        const bool ready =
            std::any_of(fds.begin() + 1, fds.end(), [](const pollfd& p) { return p.revents != 0; });
        if (ready) {
            {
                std::lock_guard<std::mutex> g(m);
                watchArmed = false;
                descriptorsReady = true;
            }
            cv.notify_all();
        }
    }
}

void ThreadQueue::close()
{
    std::deque<std::shared_ptr<SentCall>> waiting;
    {
        std::lock_guard<std::mutex> g(m);
        closed = true;
        waiting.swap(sent);
        posted.clear();
        input.clear();
        quitPending = false;
    }
    for (auto& call : waiting) {
        completeSent(*call, 0, true);
    }
    auto owned = std::move(windows);
    windows.clear();
    for (auto& w : owned) {
        releaseWindow(w);
    }
    timers.clear();
    descriptors.clear();
    stopWatcher();
}

}  // namespace DETAIL

using DETAIL::currentQueue;

bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    std::shared_ptr<DETAIL::ThreadQueue> queue;
    if (!window) {
        queue = currentQueue();
    } else if (auto record = DETAIL::findWindow(window)) {
        queue = record->owner;
    } else {
        setLastError(error::invalidWindowHandle);
        return false;
    }
    {
        std::lock_guard<std::mutex> g(queue->m);
        if (queue->closed) {
            setLastError(error::invalidWindowHandle);
            return false;
        }
        queue->posted.push_back(
            Message{window, message, wParam, lParam, DETAIL::tickNow(), DETAIL::pointerPosition()});
        queue->markLocked();
    }
    queue->notify();
    return true;
}

bool postInputMessage(const Message& input)
{
    auto record = DETAIL::findWindow(input.window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
        return false;
    }
    DETAIL::setPointerPosition(input.point);
    auto& queue = *record->owner;
    {
        std::lock_guard<std::mutex> g(queue.m);
        if (queue.closed) {
            setLastError(error::invalidWindowHandle);
            return false;
        }
        Message m = input;
        if (m.time == 0) {
            m.time = DETAIL::tickNow();
        }
        queue.input.push_back(m);
        queue.markLocked();
    }
    queue.notify();
    return true;
}

void postQuitMessage(int exitCode)
{
    auto queue = currentQueue();
    std::lock_guard<std::mutex> g(queue->m);
    queue->quitPending = true;
    queue->quitCode = exitCode;
    queue->markLocked();
}

int getMessage(Message& out)
{
    auto queue = currentQueue();
    for (;;) {
        {
            std::lock_guard<std::mutex> g(queue->m);
            if (queue->failure != 0) {
                setLastError(queue->failure);
                return -1;
            }
        }
        if (queue->retrieve(out, true)) {
            return out.message != wm::quit ? 1 : 0;
        }
        queue->wait();
    }
}

void failMessageQueue(std::uint32_t error)
{
    auto queue = currentQueue();
    {
        std::lock_guard<std::mutex> g(queue->m);
        queue->failure = error != 0 ? error : os::error::genFailure;
        queue->markLocked();
    }
    queue->notify();
}

bool peekMessage(Message& out, bool remove) { return currentQueue()->retrieve(out, remove); }

int registerDescriptor(int fd, short events, DescriptorCallback callback)
{
    if (fd < 0 || !callback) {
        setLastError(error::invalidParameter);
        return 0;
    }
    auto queue = currentQueue();
    const int id = queue->nextDescriptorId++;
    queue->descriptors.push_back(
        DETAIL::Descriptor{id, fd, events, std::make_shared<DescriptorCallback>(std::move(callback))});
    queue->updateWatch();
    return id;
}

bool unregisterDescriptor(int id)
{
    auto queue = currentQueue();
    auto it = std::find_if(queue->descriptors.begin(), queue->descriptors.end(),
                           [id](const DETAIL::Descriptor& d) { return d.id == id; });
    if (it == queue->descriptors.end()) {
        setLastError(error::invalidParameter);
        return false;
    }
    queue->descriptors.erase(it);
    queue->updateWatch();
    return true;
}

}  // namespace os::msg

// The framework's wake-up costs against the bare system round trip they are built on, measured in
// one run on one machine: another thread hands work to the UI thread and waits for its answer.
//   bare/poll_eventfd   a thread blocked in poll() on an eventfd is woken by a write and answers
//                       through a second eventfd
//   framework/posted_call   a call posted with postToUiThread runs on the UI thread's idle message
//                           loop and answers the same way
//   framework/idle_wakeup   a message posted to a window of the idle loop is dispatched and answers
// Each includes the same answer leg (an eventfd write and a poll() wake-up of the caller).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>

#include "os/msg/Loop.h"
#include "os/msg/Window.h"
#include "vt/uia/Application.h"

namespace {

constexpr std::uint32_t ping = os::msg::wm::app + 1;

int makeEventFd()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("eventfd");
    }
    return fd;
}

void signal(int fd)
{
    const std::uint64_t one = 1;
    if (::write(fd, &one, sizeof one) != sizeof one) {
        std::abort();
    }
}

// Blocks in poll() until `fd` is readable, then takes its count.
void await(int fd)
{
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, -1) != 1) {
    }
    std::uint64_t value = 0;
    if (::read(fd, &value, sizeof value) != sizeof value) {
        std::abort();
    }
}

void barePollEventfd(benchmark::State& state)
{
    const int request = makeEventFd();
    const int answer = makeEventFd();
    const int stop = makeEventFd();
    std::thread server([&] {
        for (;;) {
            pollfd fds[2] = {{request, POLLIN, 0}, {stop, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents != 0) {
                return;
            }
            std::uint64_t value = 0;
            if (::read(request, &value, sizeof value) == sizeof value) {
                signal(answer);
            }
        }
    });
    for (auto _ : state) {
        signal(request);
        await(answer);
    }
    signal(stop);
    server.join();
    ::close(request);
    ::close(answer);
    ::close(stop);
}

// A UI thread with an application whose loop idles between requests, and a window of its own.
class UiThread {
public:
    UiThread() : answer_(makeEventFd())
    {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] {
            static const bool registered = [] {
                os::msg::registerClass(os::msg::WindowClass{"framework-bench-window", &proc, nullptr});
                return true;
            }();
            (void)registered;
            VT::UIA::Application app;
            os::msg::CreateWindowArgs args;
            args.className = "framework-bench-window";
            args.param = this;
            window_ = os::msg::createWindow(args);
            app_ = &app;
            ready.set_value();
            app.run();
            os::msg::destroyWindow(window_);
        });
        ready.get_future().wait();
    }
    ~UiThread()
    {
        app_->postToUiThread([app = app_] { app->requestQuit(); });
        thread_.join();
        ::close(answer_);
    }

    void postedCall()
    {
        app_->postToUiThread([fd = answer_] { signal(fd); });
        await(answer_);
    }
    void idleWakeUp()
    {
        os::msg::postMessage(window_, ping, 0, 0);
        await(answer_);
    }

private:
    static os::msg::LResult proc(os::msg::WindowHandle w, std::uint32_t m, os::msg::WParam wp,
                                 os::msg::LParam lp)
    {
        if (m == os::msg::wm::ncCreate) {
            os::msg::setWindowUserData(w, reinterpret_cast<std::intptr_t>(
                                              reinterpret_cast<const os::msg::CreateWindowArgs*>(lp)->param));
            return 1;
        }
        if (m == ping) {
            signal(reinterpret_cast<UiThread*>(os::msg::windowUserData(w))->answer_);
            return 0;
        }
        return os::msg::defWindowProc(w, m, wp, lp);
    }

    int answer_;
    std::thread thread_;
    VT::UIA::Application* app_ = nullptr;
    os::msg::WindowHandle window_;
};

void postedCall(benchmark::State& state)
{
    UiThread ui;
    for (auto _ : state) {
        ui.postedCall();
    }
}

void idleWakeUp(benchmark::State& state)
{
    UiThread ui;
    for (auto _ : state) {
        ui.idleWakeUp();
    }
}

BENCHMARK(barePollEventfd)->Name("bare/poll_eventfd")->UseRealTime();
BENCHMARK(postedCall)->Name("framework/posted_call")->UseRealTime();
BENCHMARK(idleWakeUp)->Name("framework/idle_wakeup")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

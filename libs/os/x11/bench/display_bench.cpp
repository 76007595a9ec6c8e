// The display under Xvfb: the time from creating a window to its first frame on the screen, and one
// full-window blit of the updater's 627 x 335 client area, through shared memory and through the socket.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "linux/X11Display.h"
#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "os/msg/Window.h"
#include "os/x11/testing/Xvfb.h"

namespace {

using namespace os;
using namespace os::x11;

constexpr int kWidth = 627, kHeight = 335;

std::vector<std::uint8_t> picture()
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
    }
    return p;
}

struct Painter {
    X11Display* display = nullptr;
    const std::vector<std::uint8_t>* pixels = nullptr;
    bool painted = false;
};
Painter gPainter;

msg::LResult paintProc(msg::WindowHandle w, std::uint32_t m, msg::WParam wp, msg::LParam lp)
{
    if (m == msg::wm::paint) {
        msg::PaintInfo info;
        msg::beginPaint(w, info);
        gPainter.display->blit(w, msg::PixelView{gPainter.pixels->data(), kWidth, kHeight, kWidth * 4},
                               info.paint, msg::Point{info.paint.left, info.paint.top});
        msg::endPaint(w, info);
        // The frame is on the screen once the server has carried out the blit.
        XSync(gPainter.display->connection(), False);
        gPainter.painted = true;
        return 0;
    }
    return msg::defWindowProc(w, m, wp, lp);
}

void pump(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        msg::Message m;
        if (msg::peekMessage(m, true)) {
            msg::dispatchMessage(m);
        } else if (msg::getMessage(m) > 0) {
            msg::dispatchMessage(m);
        }
    }
}

struct Server {
    explicit Server(std::vector<std::string> args) : xvfb(std::move(args))
    {
        display = X11Display::open(xvfb.name());
        msg::setDisplay(display.get());
        static const bool registered =
            msg::registerClass(msg::WindowClass{.name = "display-bench", .proc = &paintProc}) != 0;
        (void)registered;
        gPainter.display = display.get();
        gPainter.pixels = &pixels;
    }
    ~Server() { msg::setDisplay(nullptr); }
    testkit::Xvfb xvfb;
    std::unique_ptr<X11Display> display;
    std::vector<std::uint8_t> pixels = picture();
};

Server& server(bool shm)
{
    static Server withShm({});
    static Server withoutShm({"-extension", "MIT-SHM"});
    Server& s = shm ? withShm : withoutShm;
    msg::setDisplay(s.display.get());
    gPainter.display = s.display.get();
    gPainter.pixels = &s.pixels;
    return s;
}

msg::WindowHandle createShown(X11Display& display)
{
    const msg::WindowHandle w = msg::createWindow(
        msg::CreateWindowArgs{.className = "display-bench", .width = kWidth, .height = kHeight});
    display.createSurface(
        w, msg::SurfaceSpec{.title = "bench", .client = {0, 0, kWidth, kHeight}, .fixedSize = true});
    display.show(w, msg::Show::show);
    return w;
}

void BM_FirstFrameAfterCreation(benchmark::State& state)
{
    Server& s = server(state.range(0) != 0);
    for (auto _ : state) {
        gPainter.painted = false;
        const auto start = std::chrono::steady_clock::now();
        const msg::WindowHandle w = createShown(*s.display);
        pump([] { return gPainter.painted; });
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        msg::destroyWindow(w);
        XSync(s.display->connection(), False);
        pump([] {
            msg::Message m;
            return !msg::peekMessage(m, false);
        });
    }
}
BENCHMARK(BM_FirstFrameAfterCreation)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("shm")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FullWindowBlit627x335(benchmark::State& state)
{
    Server& s = server(state.range(0) != 0);
    gPainter.painted = false;
    const msg::WindowHandle w = createShown(*s.display);
    pump([] { return gPainter.painted; });
    const msg::PixelView view{s.pixels.data(), kWidth, kHeight, kWidth * 4};
    for (auto _ : state) {
        s.display->blit(w, view, msg::Rect{0, 0, kWidth, kHeight}, msg::Point{0, 0});
        XSync(s.display->connection(), False);
    }
    msg::destroyWindow(w);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullWindowBlit627x335)->Arg(1)->Arg(0)->ArgName("shm")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

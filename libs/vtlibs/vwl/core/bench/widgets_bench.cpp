// Painting a 627 x 335 widget window of 40 widgets: a full repaint and a one-widget repaint into the
// canvas, the time from a real click (XTest on a private X server) to the pressed look on screen,
// and what an idle window costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "os/x11/testing/Xvfb.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/Init.h"
#include "vt/vwl/Bar.h"
#include "vt/vwl/Button.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/Label.h"
#include "vt/vwl/MultilineLabel.h"
#include "vt/vwl/StyleSheet.h"
#include "vt/vwl/Window.h"

namespace {

using namespace VT;
using namespace VT::VWL;
namespace testkit = os::x11::testkit;

class BenchModule : public UIA::AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
BenchModule benchModule;

const char* const sheetText =
    "Bar { background-color: #203040 }\n"
    "Bar.row { background-color: #304050; margin: 2; spacing: 4; height: 26 }\n"
    "Label { background-color: #a0a0a0; foreground-color: #101010; background-border-color: #000000 }\n"
    "Button { background-color: #00a000; foreground-color: #000000; horizontal-alignment: center }\n"
    "Button:down { background-color: #f0f000 }\n"
    "Button:over { background-color: #00f0f0 }\n"
    "MultilineLabel { foreground-color: #ffffff }\n";

// 40 widgets: a vertical root with eight rows of a label and three buttons, and a multi-line label.
struct Tree {
    std::shared_ptr<Bar> root;
    std::shared_ptr<Button> first;
};

Tree buildTree()
{
    Tree t;
    t.root = std::make_shared<Bar>();
    t.root->setup(Direction::topToBottom, nullptr);
    t.root->setSpacing(2);
    int n = 1;
    for (int r = 0; r < 8; ++r) {
        auto row = std::make_shared<Bar>();
        row->setup(Direction::leftToRight, "row");
        t.root->addChild(row, vt::symbol("row" + std::to_string(r)));
        ++n;
        auto label = std::make_shared<Label>();
        label->setup("Firmware revision " + std::to_string(r), nullptr);
        row->addChild(label, vt::symbol("label"));
        label->setWidth(200);
        ++n;
        for (int b = 0; b < 3; ++b) {
            auto button = std::make_shared<Button>();
            button->setup(b == 0 ? "RESCAN" : b == 1 ? "UPDATE" : "QUIT", nullptr);
            row->addChild(button, vt::symbol("button"));
            button->setWidth(100);
            if (!t.first)
                t.first = button;
            ++n;
        }
    }
    auto text = std::make_shared<MultilineLabel>();
    text->setText("Please connect your device and click RESCAN. The update takes about a minute; do not "
                  "disconnect the device from USB while it runs.");
    t.root->addChild(text, vt::symbol("text"));
    text->setHeight(40);
    return t;
}

struct Headless {
    Headless()
    {
        setSkinFolderEnabled(false);
        init();
        sheet = std::make_unique<StyleSheet>(getManagerContainer());
        sheet->loadString(sheetText);
        pane.setStyleSheet(sheet.get());
        pane.setSize(627, 335);
        canvas.resize(627, 335);
        tree = buildTree();
        pane.setRootWidget(tree.root, vt::symbol("root"));
        GP::Region r;
        pane.paint(r);
        pane.draw(canvas, GP::Region(), Pane::drawAll);
    }
    std::unique_ptr<StyleSheet> sheet;
    Pane pane;
    BackgroundDrawingCanvas canvas;
    Tree tree;
};

Headless& headless()
{
    static Headless h;
    return h;
}

void BM_FullRepaint(benchmark::State& state)
{
    Headless& h = headless();
    for (auto _ : state) {
        h.tree.root->invalidate();
        GP::Region region;
        h.pane.paint(region);
        h.pane.draw(h.canvas, region, Pane::drawAll);
        benchmark::DoNotOptimize(h.canvas.getPixels());
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_OneWidgetRepaint(benchmark::State& state)
{
    Headless& h = headless();
    for (auto _ : state) {
        h.tree.first->invalidate();
        GP::Region region;
        h.pane.paint(region);
        h.pane.draw(h.canvas, region, Pane::drawAll);
        benchmark::DoNotOptimize(h.canvas.getPixels());
    }
}
BENCHMARK(BM_OneWidgetRepaint)->Unit(benchmark::kMicrosecond);

// The window on a private X server, with the same tree.
struct OnScreen {
    OnScreen()
    {
        headless();  // the library started
        if (!testkit::Xvfb::shared().running())
            return;
        setenv("DISPLAY", testkit::Xvfb::shared().name().c_str(), 1);
        if (!UIA::initUIA(UIA::apiVersion, UIA::buildVersion))
            return;
        app = new UIA::Application;
        benchModule.setApplication(app);
        client = std::make_unique<testkit::Client>(testkit::Xvfb::shared().name());
        window = new Window<UIA::StandaloneWindow>;
        window->setStyleSheet(headless().sheet.get());
        tree = buildTree();
        window->setRootWidget(tree.root, vt::symbol("root"));
        UIA::WindowCreationParams p;
        p.flags = UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize |
                  UIA::WindowCreationParams::PositionGiven;
        p.style = UIA::WindowCreationParams::FixedFrame;
        p.rect = GP::Rect{0, 0, 627, 335};
        p.setTitle("widgets bench");
        if (!window->create(p))
            return;
        window->show(true);
        xid = client->findWindow("widgets bench");
        ok = testkit::pumpUntil([&] { return xid != 0 && client->viewable(xid) && !window->isTicking(); });
        client->originOf(xid, originX, originY);
    }
    std::uint32_t pixel(int x, int y)
    {
        const auto p = client->readPixels(xid, x, y, 1, 1);
        return p.empty() ? 0 : p[0];
    }
    UIA::Application* app = nullptr;
    std::unique_ptr<testkit::Client> client;
    Window<UIA::StandaloneWindow>* window = nullptr;
    Tree tree;
    testkit::XWindow xid = 0;
    int originX = 0, originY = 0;
    bool ok = false;
};

OnScreen& onScreen()
{
    static OnScreen s;
    return s;
}

// From the press that XTest sends to the first read-back that shows the pressed button.
void BM_ClickToFrame(benchmark::State& state)
{
    OnScreen& s = onScreen();
    if (!s.ok) {
        state.SkipWithError("no X server");
        return;
    }
    const GP::Point at = s.tree.first->getAbsolutePosition();
    const int x = at.x + 10, y = at.y + 10;
    s.client->movePointer(s.originX + x, s.originY + y);
    testkit::pumpUntil([&] { return s.pixel(x, y) == 0x00F0F0u; });
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.client->button(1, true);
        const bool shown =
            testkit::pumpUntil([&] { return s.pixel(x, y) == 0xF0F000u; }, std::chrono::seconds(2));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        s.client->button(1, false);
        if (!shown) {
            state.SkipWithError("the pressed look never showed");
            break;
        }
        testkit::pumpUntil([&] { return s.pixel(x, y) == 0x00F0F0u; });
    }
}
BENCHMARK(BM_ClickToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Two seconds of an idle window: the ticks its timer delivered (none: it stops while idle) and the
// processor time the process used, which includes the test pump's own 10 ms checks.
void BM_IdleWindow(benchmark::State& state)
{
    OnScreen& s = onScreen();
    if (!s.ok) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        testkit::pumpUntil([&] { return !s.window->isTicking(); });
        const std::clock_t cpu = std::clock();
        int wakeups = 0;
        testkit::pumpUntil(
            [&] {
                wakeups += s.window->isTicking();
                return false;
            },
            std::chrono::seconds(2));
        state.counters["cpu_ms_per_s"] =
            1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / 2.0;
        state.counters["ticking_checks"] = wakeups;
    }
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

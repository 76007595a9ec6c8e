// Drags between framework windows on a real X server (a private Xvfb), over XDND: the user, on a
// thread of its own, presses, moves the pointer through XTest and releases or presses Escape.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/WindowClasses.h"
#include "os/msg/DragDrop.h"
#include "os/msg/Window.h"
#include "os/x11/SystemDisplay.h"
#include "os/x11/testing/Xvfb.h"
#include "osimpl/WindowImplWin32.h"
#include "support/DropWindowParams.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/DragDrop.h"
#include "vt/uia/DropSource.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Window.h"

using namespace VT::UIA;
namespace msg = os::msg;
namespace testkit = os::x11::testkit;

namespace {

class TestModule : public AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule gModule;

struct Payload : DragPayload {
    std::string what;
};

class Detector : public DropSource {
public:
    bool canStartDrag(const MouseEventData&) override { return true; }
};

// A window that records its drag events, accepts what `accept` says, and starts `start` when its
// detector reports a drag.
class DragWindow : public StandaloneWindow {
public:
    ~DragWindow() override { destroy(); }
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == EventCode::MouseButton || code == EventCode::MouseDrag || code == EventCode::MouseMove) {
            if (detector.handleEvent(code, *static_cast<MouseEventData*>(data)) == 2 && start) {
                started = true;
                start();
                ended = true;
            }
            return true;
        }
        if (code >= 1300 && code <= 1399) {
            codes.push_back(code);
            if (code == EventCode::DragOver && accept) {
                auto* r = static_cast<DragEventData*>(data);
                if (const std::uint32_t effect = accept(*r)) {
                    r->effect = effect;
                    r->acceptingTarget = this;
                    return true;
                }
                return false;
            }
            if (code == EventCode::Drop) {
                auto* r = static_cast<DragEventData*>(data);
                dropEffect = r->effect;
                droppedText = getDragDropDelegate().getText(r->data).value_or("");
                if (auto* p = static_cast<Payload*>(getDragDropDelegate().getInternalData(r->data, 42)))
                    droppedPayload = p->what;
                return true;
            }
            return code == EventCode::DragLeave;
        }
        return StandaloneWindow::handleEvent(code, data);
    }
    int count(std::int32_t code) const
    {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    Detector detector;
    std::function<void()> start;
    std::function<std::uint32_t(DragEventData&)> accept;
    std::vector<std::int32_t> codes;
    std::uint32_t dropEffect = 0;
    std::string droppedText, droppedPayload;
    std::atomic<bool> started{false}, ended{false};
};

class Finish : public EventTarget {
public:
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == EventCode::DragFinished)
            effects.push_back(static_cast<DragFinishedEventData*>(data)->effect);
        return true;
    }
    std::vector<std::int32_t> effects;
};

class DisplayDrags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display_ = os::x11::connect(testkit::Xvfb::shared().name());
        ASSERT_TRUE(display_);
        msg::setDisplay(display_.get());
        msg::setDragDrop(os::x11::dragDropOf(*display_));
        ASSERT_TRUE(msg::dragDrop().isReal());
        ASSERT_TRUE(DETAIL::registerWindowClasses());
        DETAIL::buildKeyTables();
        app_ = new Application;
        ASSERT_TRUE(gModule.setApplication(app_));
        a_ = open(100, "drag source A");
        b_ = open(500, "drop target B");
    }
    void TearDown() override
    {
        a_.reset();
        b_.reset();
        gModule.releaseApplication();
        DETAIL::unregisterWindowClasses();
        msg::setDragDrop(nullptr);
        msg::setDisplay(nullptr);
        display_.reset();
    }

    std::unique_ptr<DragWindow> open(std::int32_t left, const char* title)
    {
        auto w = std::make_unique<DragWindow>();
        EXPECT_TRUE(w->create(VT::UIA::test::dropWindowParams(left, title)));
        w->setAutoDelete(false);
        w->show(true);
        const testkit::XWindow xid = client_.findWindow(title);
        EXPECT_TRUE(testkit::pumpUntil([&] { return xid && client_.viewable(xid); }));
        return w;
    }

    // The user: press in A at `from` (a screen point; a press near the last one would be a double
    // click), drag until the program has started its drag, then follow `path` and end with a
    // release, or with Escape.
    void drag(const std::vector<std::pair<int, int>>& path, bool escape,
              std::pair<int, int> from = {150, 150})
    {
        std::atomic<bool> done{false};
        std::thread user([&] {
            testkit::Client hand(testkit::Xvfb::shared().name());
            hand.movePointer(from.first, from.second);
            hand.button(1, true);
            for (int i = 1; i <= 10 && !a_->started; ++i) {
                hand.movePointer(from.first + 2 * i, from.second + i);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // The grab is the drag's once it has started.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            for (const auto& [x, y] : path) {
                hand.movePointer(x, y);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            if (escape)
                hand.tap(testkit::keys::escape);
            else
                hand.button(1, false);
            if (escape)
                hand.button(1, false);
            done = true;
        });
        testkit::pumpUntil([&] { return done && a_->ended; }, std::chrono::seconds(20));
        user.join();
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    std::unique_ptr<msg::Display> display_;
    testkit::Client client_{testkit::Xvfb::shared().name()};
    Application* app_ = nullptr;
    std::unique_ptr<DragWindow> a_, b_;
};

TEST_F(DisplayDrags, InternalDragToAnotherWindowDropsAndFinishesWithTheEffect)
{
    Payload payload;
    payload.typeId = 42;
    payload.what = "track 7";
    Finish finish;
    // No source window: the payload is offered to every window.
    a_->start = [&] {
        getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 3, nullptr, nullptr);
    };
    b_->accept = [](DragEventData& r) {
        return getDragDropDelegate().hasInternalData(r.data, 42) ? msg::dropEffect::move : 0u;
    };
    drag({{400, 160}, {550, 180}, {560, 190}, {570, 200}}, false);

    ASSERT_TRUE(a_->started);
    EXPECT_GE(b_->count(EventCode::DragOver), 2);
    EXPECT_EQ(b_->count(EventCode::Drop), 1);
    EXPECT_EQ(b_->dropEffect, msg::dropEffect::move);
    EXPECT_EQ(b_->droppedPayload, "track 7");
    ASSERT_FALSE(b_->codes.empty());
    EXPECT_EQ(b_->codes.back(), EventCode::DragLeave);
    EXPECT_EQ(a_->count(EventCode::Drop), 0);
    EXPECT_EQ(finish.effects, (std::vector<std::int32_t>{2}));
}

TEST_F(DisplayDrags, TextIsOfferedToEveryWindowAndAnInternalOneOnlyToItsOwn)
{
    a_->start = [&] {
        getDragDropDelegate().startTextDrag("Gr\xC3\xBC\xC3\x9F"
                                            "e",
                                            1);
    };
    b_->accept = [](DragEventData& r) {
        return getDragDropDelegate().hasText(r.data) ? msg::dropEffect::copy : 0u;
    };
    drag({{550, 180}, {560, 190}}, false);
    EXPECT_EQ(b_->count(EventCode::Drop), 1);
    EXPECT_EQ(b_->droppedText, "Gr\xC3\xBC\xC3\x9F"
                               "e");
    EXPECT_EQ(b_->dropEffect, msg::dropEffect::copy);

    // Dragged from A, an internal payload never reaches B.
    b_->codes.clear();
    a_->started = a_->ended = false;
    Payload payload;
    payload.typeId = 42;
    Finish finish;
    a_->start = [&] {
        getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 3, a_.get(), nullptr);
    };
    b_->accept = [](DragEventData&) { return msg::dropEffect::copy; };
    drag({{550, 180}, {560, 190}}, false, {200, 240});
    ASSERT_TRUE(a_->started);
    EXPECT_EQ(b_->count(EventCode::DragOver), 0);
    EXPECT_EQ(b_->count(EventCode::Drop), 0);
    EXPECT_EQ(finish.effects, (std::vector<std::int32_t>{128}));
}

TEST_F(DisplayDrags, EscapeCancelsTheDrag)
{
    Payload payload;
    payload.typeId = 42;
    Finish finish;
    a_->start = [&] {
        getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 1, nullptr, nullptr);
    };
    b_->accept = [](DragEventData&) { return msg::dropEffect::copy; };
    drag({{550, 180}, {560, 190}}, true);
    EXPECT_GE(b_->count(EventCode::DragOver), 1);
    EXPECT_EQ(b_->count(EventCode::Drop), 0);
    ASSERT_FALSE(b_->codes.empty());
    EXPECT_EQ(b_->codes.back(), EventCode::DragLeave);
    EXPECT_EQ(finish.effects, (std::vector<std::int32_t>{64}));
}

}  // namespace

// Drag and drop without a display: the detector, the type identifiers, and drags between framework
// windows played by the headless drag and drop from a script.
#include <gtest/gtest.h>

#include "common/WindowClasses.h"
#include "os/core/Clock.h"
#include "os/msg/Display.h"
#include "os/msg/DragDrop.h"
#include "osimpl/DropTargetImplWin32.h"
#include "osimpl/WindowImplWin32.h"
#include "support/DropWindowParams.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/DragDrop.h"
#include "vt/uia/DropSource.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/InternalClipBoardFormat.h"
#include "vt/uia/Picture.h"
#include "vt/uia/Window.h"

using namespace VT::UIA;
namespace msg = os::msg;

namespace {

class TestModule : public AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule gModule;

TEST(TypeIds, OnePerNameCountingUpFromTheQuestionMarks)
{
    const std::int32_t a = DETAIL::typeIdForName("drag-test.a");
    const std::int32_t b = DETAIL::typeIdForName("drag-test.b");
    EXPECT_EQ(a, 0x3F3F3F3F + 1);
    EXPECT_EQ(b, 0x3F3F3F3F + 2);
    EXPECT_EQ(DETAIL::typeIdForName("drag-test.a"), a);
    EXPECT_EQ(WindowingDragDropDelegate().typeIdForName("drag-test.b"), b);
    EXPECT_EQ(NOPDragDropDelegate().typeIdForName("drag-test.a"), 0);
}

class Detector : public DropSource {
public:
    bool canStartDrag(const MouseEventData&) override { return allow; }
    bool allow = true;
};

TEST(DropSourceDetector, PressDistanceAndDelay)
{
    os::VirtualClock clock(false);
    os::Clock::setCurrent(&clock);
    clock.advance(std::chrono::seconds(5));
    auto press = [](std::int32_t x, std::int32_t y, std::int32_t button = 1, std::int32_t action = 1) {
        return MouseEventData{x, y, 0, button, action};
    };
    auto at = [](std::int32_t x, std::int32_t y) { return MouseEventData{x, y, 0, 0, 0}; };

    Detector d;
    EXPECT_EQ(d.handleEvent(EventCode::MouseButton, press(10, 10)), 1);
    EXPECT_EQ(d.handleEvent(EventCode::MouseDrag, at(12, 10)), 1);  // 2 pixels: still armed
    EXPECT_EQ(d.handleEvent(EventCode::MouseDrag, at(12, 11)), 1);  // squared distance 5
    EXPECT_EQ(d.handleEvent(EventCode::MouseDrag, at(13, 10)), 2);  // 3 pixels: a drag
    EXPECT_FALSE(d.isArmed());
    EXPECT_EQ(d.handleEvent(EventCode::MouseDrag, at(30, 30)), 0);  // not armed any more

    d.setDragDelay(500);
    EXPECT_EQ(d.handleEvent(EventCode::MouseButton, press(0, 0)), 1);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(d.handleEvent(EventCode::MouseMove, at(10, 0)), 1);  // far enough, too soon
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(d.handleEvent(EventCode::MouseMove, at(10, 0)), 2);
    d.setDragDelay(0);

    struct Case {
        const char* what;
        MouseEventData event;
        bool allow;
        bool enabled;
    };
    const Case refused[] = {
        {"right button", press(0, 0, 2), true, true},    {"release", press(0, 0, 1, 2), true, true},
        {"double click", press(0, 0, 1, 3), true, true}, {"canStartDrag says no", press(0, 0), false, true},
        {"disabled", press(0, 0), true, false},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(d.handleEvent(EventCode::MouseButton, press(0, 0)), 1) << c.what;
        d.allow = c.allow;
        d.setEnabled(c.enabled);
        EXPECT_EQ(d.handleEvent(EventCode::MouseButton, c.event), 0) << c.what;
        EXPECT_FALSE(d.isArmed()) << c.what;
        d.allow = true;
        d.setEnabled(true);
    }
    EXPECT_EQ(d.handleEvent(EventCode::MouseButton, press(0, 0)), 1);
    EXPECT_EQ(d.handleEvent(EventCode::MouseLeave, at(0, 0)), 0);
    EXPECT_EQ(d.handleEvent(EventCode::MouseDrag, at(40, 40)), 0);
    EXPECT_EQ(d.handleEvent(EventCode::KeyDown, at(0, 0)), 0);
    os::Clock::setCurrent(nullptr);
}

struct Heard {
    std::int32_t code;
    std::int32_t x = 0, y = 0;
    std::uint32_t effect = 0;
    bool notification = false;
};

// A target that records what it hears and answers drag-overs as told.
class Recorder : public EventTarget {
public:
    bool handleEvent(std::int32_t code, void* data) override { return record(code, data, false); }
    void handleNotification(std::int32_t code, void* data) override { record(code, data, true); }

    bool record(std::int32_t code, void* data, bool notification)
    {
        Heard h{code, 0, 0, 0, notification};
        if (code == EventCode::DragOver || code == EventCode::Drop) {
            auto* r = static_cast<DragEventData*>(data);
            h.x = r->x;
            h.y = r->y;
            h.effect = r->effect;
            if (code == EventCode::Drop && onDrop)
                onDrop(*r);
        }
        if (code == EventCode::DragFinished)
            h.effect = static_cast<std::uint32_t>(static_cast<DragFinishedEventData*>(data)->effect);
        heard.push_back(h);
        if (code == EventCode::DragOver && !notification && onOver)
            return onOver(*static_cast<DragEventData*>(data));
        return code == EventCode::Drop;
    }
    int count(std::int32_t code, bool notification = false) const
    {
        return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.code == code && h.notification == notification;
        }));
    }
    std::function<bool(DragEventData&)> onOver;
    std::function<void(DragEventData&)> onDrop;
    std::vector<Heard> heard;
};

// A window whose drag events go to its recorder (the application's handler is not involved).
class DropWindow : public StandaloneWindow {
public:
    ~DropWindow() override { destroy(); }
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code >= 1300 && code <= 1399)
            return recorder.handleEvent(code, data);
        return StandaloneWindow::handleEvent(code, data);
    }
    Recorder recorder;
};

struct Payload : DragPayload {
    std::string what;
};

class HeadlessDrags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(msg::display().isReal());
        ASSERT_FALSE(msg::dragDrop().isReal());
        ASSERT_TRUE(DETAIL::registerWindowClasses());
        app_ = new Application;
        ASSERT_TRUE(gModule.setApplication(app_));
        a_ = open(100, "drop A");
        b_ = open(600, "drop B");
    }
    void TearDown() override
    {
        a_.reset();
        b_.reset();
        gModule.releaseApplication();
        DETAIL::unregisterWindowClasses();
    }

    std::unique_ptr<DropWindow> open(std::int32_t left, const char* title)
    {
        auto w = std::make_unique<DropWindow>();
        EXPECT_TRUE(w->create(VT::UIA::test::dropWindowParams(left, title)));
        w->setAutoDelete(false);
        return w;
    }
    static msg::WindowHandle handleOf(const DropWindow& w) { return DETAIL::systemWindowOf(w); }
    static DETAIL::DropTargetImplWin32* targetOf(const DropWindow& w)
    {
        auto* impl = dynamic_cast<DETAIL::WindowImplBaseWin32*>(w.getImpl());
        return impl ? impl->dropTarget.get() : nullptr;
    }
    // A step with the left button held over a client point of the window.
    static msg::DragStep over(const DropWindow& w, std::int32_t x, std::int32_t y, std::uint32_t keys = 0)
    {
        VT::GP::Point p{x, y};
        w.clientToScreen(p);
        return msg::DragStep{handleOf(w), {p.x, p.y}, msg::mkState::lButton | keys, false};
    }
    static msg::DragStep release(const DropWindow& w, std::int32_t x, std::int32_t y)
    {
        msg::DragStep s = over(w, x, y);
        s.keyState = 0;
        return s;
    }
    static msg::DragStep escape() { return msg::DragStep{{}, {}, msg::mkState::lButton, true}; }

    Application* app_ = nullptr;
    std::unique_ptr<DropWindow> a_, b_;
};

TEST_F(HeadlessDrags, TextGoesToAnyWindowThatAcceptsIt)
{
    ASSERT_TRUE(targetOf(*b_) && targetOf(*b_)->isRegistered());
    std::string dropped;
    b_->recorder.onOver = [&](DragEventData& r) {
        EXPECT_TRUE(getDragDropDelegate().hasText(r.data));
        EXPECT_FALSE(getDragDropDelegate().hasFileList(r.data));
        EXPECT_EQ(r.allowedEffects, 3u);
        r.effect = msg::dropEffect::copy;
        r.acceptingTarget = &b_->recorder;
        return true;
    };
    b_->recorder.onDrop = [&](DragEventData& r) {
        dropped = getDragDropDelegate().getText(r.data).value_or("?");
    };
    msg::setHeadlessDragScript(
        {over(*a_, 5, 5), over(*b_, 10, 20), over(*b_, 12, 22, msg::mkState::shift), release(*b_, 12, 22)});
    getDragDropDelegate().startTextDrag("caf\xC3\xA9", msg::dropEffect::copy | msg::dropEffect::move);

    EXPECT_EQ(dropped, "caf\xC3\xA9");
    const auto& h = b_->recorder.heard;
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].code, EventCode::DragOver);
    EXPECT_EQ(h[0].x, 10);
    EXPECT_EQ(h[0].y, 20);
    EXPECT_EQ(h[1].code, EventCode::DragOver);
    EXPECT_EQ(h[2].code, EventCode::Drop);
    EXPECT_EQ(h[2].effect, msg::dropEffect::copy);
    EXPECT_EQ(h[3].code, EventCode::DragLeave);
    EXPECT_EQ(a_->recorder.count(EventCode::DragOver), 1);
    EXPECT_EQ(a_->recorder.count(EventCode::Drop), 0);
    EXPECT_FALSE(targetOf(*b_)->holdsData());
}

TEST_F(HeadlessDrags, InternalDataStaysInItsWindowAndTheFinishTargetHearsTheEffect)
{
    const std::int32_t type = getDragDropDelegate().typeIdForName("drag-test.payload");
    Payload payload;
    payload.typeId = type;
    payload.what = "row 3";
    Recorder finish;
    std::string got;
    for (DropWindow* w : {a_.get(), b_.get()}) {
        w->recorder.onOver = [&, w](DragEventData& r) {
            if (!getDragDropDelegate().hasInternalData(r.data, type))
                return false;
            r.effect = msg::dropEffect::move;
            r.acceptingTarget = &w->recorder;
            return true;
        };
        w->recorder.onDrop = [&](DragEventData& r) {
            got = static_cast<Payload*>(getDragDropDelegate().getInternalData(r.data, type))->what;
            EXPECT_EQ(getDragDropDelegate().getInternalData(r.data, type + 1), nullptr);
            EXPECT_EQ(getInternalDragData(r.data), reinterpret_cast<std::uintptr_t>(&payload));
        };
    }
    const std::size_t handles = InternalClipBoardFormat::liveHandles();

    // Within the window it came from: dropped and finished with the move.
    msg::setHeadlessDragScript({over(*a_, 5, 5), over(*a_, 50, 60), release(*a_, 50, 60)});
    getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 3, a_.get(), nullptr);
    EXPECT_EQ(got, "row 3");
    ASSERT_EQ(finish.count(EventCode::DragFinished), 1);
    EXPECT_EQ(finish.heard.back().effect, 2u);

    // To another window: never offered, so nothing accepts.
    got.clear();
    msg::setHeadlessDragScript({over(*a_, 5, 5), over(*b_, 50, 60), release(*b_, 50, 60)});
    getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 3, a_.get(), nullptr);
    EXPECT_EQ(b_->recorder.count(EventCode::DragOver), 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(finish.heard.back().effect, 128u);

    // The data is let go on every road, the drop included.
    EXPECT_EQ(InternalClipBoardFormat::liveHandles(), handles);
    EXPECT_FALSE(targetOf(*a_)->holdsData());
    EXPECT_FALSE(targetOf(*b_)->holdsData());
}

TEST_F(HeadlessDrags, EscapeCancelsAndTheTargetHearsTheLeave)
{
    Payload payload;
    payload.typeId = 7;
    Recorder finish;
    a_->recorder.onOver = [&](DragEventData& r) {
        r.effect = msg::dropEffect::copy;
        r.acceptingTarget = &a_->recorder;
        return true;
    };
    const std::size_t handles = InternalClipBoardFormat::liveHandles();
    msg::setHeadlessDragScript({over(*a_, 5, 5), over(*a_, 30, 30), escape()});
    getDragDropDelegate().startInternalDragWithTarget(&finish, &payload, 1, a_.get(), nullptr);
    ASSERT_EQ(finish.count(EventCode::DragFinished), 1);
    EXPECT_EQ(finish.heard.back().effect, 64u);
    EXPECT_EQ(a_->recorder.count(EventCode::DragLeave), 1);
    EXPECT_EQ(a_->recorder.count(EventCode::Drop), 0);
    EXPECT_FALSE(targetOf(*a_)->holdsData());
    EXPECT_EQ(InternalClipBoardFormat::liveHandles(), handles);
}

TEST_F(HeadlessDrags, WhatTheDragOverAnswerMakesOfTheDrop)
{
    Recorder listed;
    struct Case {
        const char* what;
        std::function<bool(DragEventData&)> over;
        int drops;   // events the recorder of the window hears
        int leaves;  // DragLeave events `listed` hears
        int listedDrops;
    };
    const Case cases[] = {
        {"no target, no effect: no one is current", [](DragEventData&) { return true; }, 0, 0, 0},
        {"consumed without an answer",
         [](DragEventData& r) {
             r.effect = msg::dropEffect::copy;
             return false;
         },
         0, 0, 0},
        {"scroll with a listed target: it is current with no effect",
         [&](DragEventData& r) {
             r.effect = msg::dropEffect::scroll;
             r.notifiedTargets.push_back(&listed);
             return true;
         },
         0, 1, 0},
        {"a named target",
         [&](DragEventData& r) {
             r.effect = msg::dropEffect::link;
             r.acceptingTarget = &listed;
             return true;
         },
         0, 1, 1},
    };
    for (const Case& c : cases) {
        listed.heard.clear();
        a_->recorder.heard.clear();
        a_->recorder.onOver = c.over;
        msg::setHeadlessDragScript({over(*a_, 5, 5), release(*a_, 5, 5)});
        getDragDropDelegate().startTextDrag("x", 7);
        EXPECT_EQ(a_->recorder.count(EventCode::Drop), c.drops) << c.what;
        EXPECT_EQ(listed.count(EventCode::DragLeave), c.leaves) << c.what;
        EXPECT_EQ(listed.count(EventCode::Drop), c.listedDrops) << c.what;
    }
}

TEST_F(HeadlessDrags, ListedTargetsHearLaterEventsAsNotifications)
{
    Recorder listed;
    a_->recorder.onOver = [&](DragEventData& r) {
        r.notifiedTargets.push_back(&listed);
        r.effect = msg::dropEffect::copy;
        r.acceptingTarget = &a_->recorder;
        return true;
    };
    msg::setHeadlessDragScript({over(*a_, 5, 5), over(*a_, 6, 6), over(*b_, 7, 7), release(*b_, 7, 7)});
    getDragDropDelegate().startTextDrag("x", 1);
    // The second drag-over of A reaches it; leaving A tells it and empties the list, so B's do not.
    EXPECT_EQ(listed.count(EventCode::DragOver, true), 1);
    EXPECT_EQ(listed.count(EventCode::DragLeave, true), 1);
    EXPECT_EQ(a_->recorder.count(EventCode::DragLeave), 1);
}

TEST_F(HeadlessDrags, ATargetThatGoesDuringTheDragHearsNothingMore)
{
    // Named by the first drag-over, gone (and forgotten, as a widget is) during the second.
    auto* leaving = new Recorder;
    int overs = 0;
    a_->recorder.onOver = [&](DragEventData& r) {
        if (++overs == 1) {
            r.effect = msg::dropEffect::copy;
            r.acceptingTarget = leaving;
            return true;
        }
        forgetDragTarget(leaving);
        delete leaving;
        leaving = nullptr;
        return false;
    };
    msg::setHeadlessDragScript({over(*a_, 5, 5), over(*a_, 6, 6), release(*a_, 6, 6)});
    getDragDropDelegate().startTextDrag("x", 1);
    EXPECT_EQ(overs, 2);
    EXPECT_EQ(a_->recorder.count(EventCode::Drop), 0);

    // Gone during its own drop: no leave follows.
    struct GoesOnDrop : EventTarget {
        explicit GoesOnDrop(std::vector<std::int32_t>& log) : heard(log) {}
        bool handleEvent(std::int32_t code, void*) override
        {
            heard.push_back(code);
            if (code == EventCode::Drop) {
                forgetDragTarget(this);
                delete this;
            }
            return true;
        }
        std::vector<std::int32_t>& heard;
    };
    std::vector<std::int32_t> heard;
    auto* dropped = new GoesOnDrop(heard);
    a_->recorder.onOver = [&](DragEventData& r) {
        r.effect = msg::dropEffect::copy;
        r.acceptingTarget = dropped;
        return true;
    };
    msg::setHeadlessDragScript({over(*a_, 5, 5), release(*a_, 5, 5)});
    getDragDropDelegate().startTextDrag("x", 1);
    EXPECT_EQ(heard, (std::vector<std::int32_t>{EventCode::Drop}));

    // A window closed by its own drop handler takes its drop target with it.
    std::string closedWith;
    b_->recorder.onOver = [&](DragEventData& r) {
        r.effect = msg::dropEffect::copy;
        r.acceptingTarget = &b_->recorder;
        return true;
    };
    b_->recorder.onDrop = [&](DragEventData& r) {
        closedWith = getDragDropDelegate().getText(r.data).value_or("?");
        b_->destroy();
    };
    msg::setHeadlessDragScript({over(*b_, 5, 5), release(*b_, 5, 5)});
    getDragDropDelegate().startTextDrag("bye", 1);
    EXPECT_EQ(closedWith, "bye");
    EXPECT_EQ(targetOf(*b_), nullptr);

    // A finish target that goes before the drag ends hears no finish.
    auto* finish = new Recorder;
    a_->recorder.onOver = [&](DragEventData&) {
        forgetDragTarget(finish);
        delete finish;
        finish = nullptr;
        return false;
    };
    Payload payload;
    msg::setHeadlessDragScript({over(*a_, 5, 5), release(*a_, 5, 5)});
    getDragDropDelegate().startInternalDragWithTarget(finish, &payload, 1, a_.get(), nullptr);
    EXPECT_EQ(finish, nullptr);
}

class NoTarget : public msg::DropTarget {
public:
    msg::HResult dragEnter(std::shared_ptr<msg::DataObject>, std::uint32_t, msg::Point,
                           std::uint32_t&) override
    {
        return msg::hr::ok;
    }
    msg::HResult dragOver(std::uint32_t, msg::Point, std::uint32_t&) override { return msg::hr::ok; }
    msg::HResult dragLeave() override { return msg::hr::ok; }
    msg::HResult drop(std::shared_ptr<msg::DataObject>, std::uint32_t, msg::Point, std::uint32_t&) override
    {
        return msg::hr::ok;
    }
};

TEST_F(HeadlessDrags, AWindowThatGoesRevokesItsTarget)
{
    NoTarget other;
    EXPECT_FALSE(msg::dragDrop().registerDropTarget(handleOf(*a_), &other));  // one target per window
    const msg::WindowHandle b = handleOf(*b_);
    b_->destroy();
    EXPECT_TRUE(msg::dragDrop().registerDropTarget(b, &other));
    msg::dragDrop().revokeDropTarget(b);
}

}  // namespace

namespace {

TEST_F(HeadlessDrags, TheDragImageIsThePicturesFirstFrameWithItsHotSpot)
{
    Picture picture;
    ASSERT_TRUE(picture.resize(4, 6, true));
    picture.setAnimations(2);  // two frames stacked: 4 x 3 each
    picture.setFrameOrientation(1);
    picture.setHasTransparency(true);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            *picture.pixelAt(x, y) = 0x80000000u | static_cast<std::uint32_t>(y * 16 + x);
    }
    Payload payload;
    DragImage image{&picture, 1, 2};
    msg::setHeadlessDragScript({over(*a_, 5, 5), release(*a_, 5, 5)});
    getDragDropDelegate().startInternalDrag(&payload, 1, a_.get(), &image);
    const msg::DragImage shown = msg::headlessLastDragImage();
    ASSERT_EQ(shown.width, 4);
    ASSERT_EQ(shown.height, 3);
    EXPECT_EQ(shown.hotSpot, (msg::Point{1, 2}));
    EXPECT_TRUE(shown.transparent);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(shown.pixels[static_cast<std::size_t>(y) * 4 + x],
                      0x80000000u | static_cast<std::uint32_t>(y * 16 + x));
    }
    msg::setHeadlessDragScript({over(*a_, 5, 5), release(*a_, 5, 5)});
    getDragDropDelegate().startTextDrag("no picture", 1);
    EXPECT_EQ(msg::headlessLastDragImage().width, 0);
}

}  // namespace

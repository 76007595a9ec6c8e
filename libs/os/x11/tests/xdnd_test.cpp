// XDND with another client on the same Xvfb: its drags onto a surface of the display under test,
// and this program's drags onto its window, with the picture that follows the pointer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "linux/Xdnd.h"
#include "os/msg/DropFiles.h"
#include "os/x11/SystemDisplay.h"
#include "support/SelectionPeer.h"
#include "support/Surfaces.h"
#include "support/XdndPeer.h"

using namespace os;
using namespace os::x11;
using test::BlockData;
using test::XdndPeer;

namespace {

template <class T> T served(std::future<T> f)
{
    testkit::pumpUntil([&] { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                       std::chrono::seconds(20));
    return f.get();
}

class RecordingTarget final : public msg::DropTarget {
public:
    msg::HResult dragEnter(std::shared_ptr<msg::DataObject> data, std::uint32_t, msg::Point screen,
                           std::uint32_t& effect) override
    {
        events.push_back("enter");
        points.push_back(screen);
        allowed = effect;
        effect = grant;
        held = std::move(data);
        return msg::hr::ok;
    }
    msg::HResult dragOver(std::uint32_t, msg::Point screen, std::uint32_t& effect) override
    {
        events.push_back("over");
        points.push_back(screen);
        effect = grant;
        return msg::hr::ok;
    }
    msg::HResult dragLeave() override
    {
        events.push_back("leave");
        held.reset();
        return msg::hr::ok;
    }
    msg::HResult drop(std::shared_ptr<msg::DataObject> data, std::uint32_t, msg::Point,
                      std::uint32_t& effect) override
    {
        events.push_back("drop");
        files = msg::dropFileNames(test::blockFrom(*data, msg::cf::hDrop));
        effect = grant;
        held.reset();
        return msg::hr::ok;
    }
    std::uint32_t grant = msg::dropEffect::copy;
    std::uint32_t allowed = 0;
    std::vector<std::string> events;
    std::vector<msg::Point> points;
    std::vector<std::string> files;
    std::shared_ptr<msg::DataObject> held;
};

class XdndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display_ = test::openDisplay();
        ASSERT_TRUE(display_);
        msg::setDisplay(display_.get());
        xdnd_ = static_cast<Xdnd*>(dragDropOf(*display_));
        peer_ = std::make_unique<XdndPeer>(testkit::Xvfb::shared().name());
    }
    void TearDown() override
    {
        peer_.reset();
        msg::setDisplay(nullptr);
        display_.reset();
    }

    std::unique_ptr<X11Display> display_;
    Xdnd* xdnd_ = nullptr;
    std::unique_ptr<XdndPeer> peer_;
    testkit::Client client_{testkit::Xvfb::shared().name()};
};

TEST_F(XdndTest, AnotherClientDropsAFileListOnASurface)
{
    test::RecordingWindow window(
        *display_,
        msg::SurfaceSpec{.title = "xdnd target", .client = {100, 100, 400, 300}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(window, client_));
    RecordingTarget target;
    ASSERT_TRUE(xdnd_->registerDropTarget(window.handle(), &target));
    EXPECT_FALSE(xdnd_->registerDropTarget(window.handle(), &target));

    const auto finished =
        served(peer_->dragOnto(window.xid(), {{150, 150}, {160, 170}}, "text/uri-list",
                               "file:///srv/a%20b.wav\r\nfile:///srv/c.aiff\r\n", "XdndActionCopy"));
    EXPECT_TRUE(finished.accepted);
    EXPECT_EQ(finished.action, "XdndActionCopy");
    EXPECT_EQ(finished.statusActions, (std::vector<std::string>{"XdndActionCopy", "XdndActionCopy"}));
    EXPECT_EQ(target.events, (std::vector<std::string>{"enter", "over", "drop"}));
    ASSERT_EQ(target.points.size(), 2u);
    EXPECT_EQ(target.points[1], (msg::Point{160, 170}));
    EXPECT_EQ(target.allowed, msg::dropEffect::copy);
    EXPECT_EQ(target.files, (std::vector<std::string>{"/srv/a b.wav", "/srv/c.aiff"}));

    // A target that grants nothing is told so, and the drop finishes refused.
    target.events.clear();
    target.grant = msg::dropEffect::none;
    const auto refused = served(
        peer_->dragOnto(window.xid(), {{150, 150}}, "text/uri-list", "file:///x\r\n", "XdndActionMove"));
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.statusActions, (std::vector<std::string>{""}));

    xdnd_->revokeDropTarget(window.handle());
    EXPECT_TRUE(xdnd_->registerDropTarget(window.handle(), &target));
    xdnd_->revokeDropTarget(window.handle());
}

TEST_F(XdndTest, SurfacesAreNamedForTheDialogsOfOtherPrograms)
{
    test::RecordingWindow window(*display_, msg::SurfaceSpec{.title = "named", .client = {0, 0, 50, 50}});
    char expected[32];
    std::snprintf(expected, sizeof expected, "x11:%lx", static_cast<unsigned long>(window.xid()));
    EXPECT_EQ(display_->exportedHandle(window.handle()), expected);
    EXPECT_EQ(display_->exportedHandle(msg::WindowHandle{}), "");
    EXPECT_EQ(msg::headlessDisplay().exportedHandle(window.handle()), "");
}

class RecordingSource final : public msg::DropSource {
public:
    msg::HResult queryContinueDrag(bool escape, std::uint32_t keys) override
    {
        if (escape)
            return msg::hr::dragDropCancel;
        return (keys & msg::mkState::buttons) ? msg::hr::ok : msg::hr::dragDropDrop;
    }
    msg::HResult giveFeedback(std::uint32_t effect) override
    {
        effects.push_back(effect);
        if (onFeedback)
            onFeedback();
        return msg::hr::dragDropUseDefaultCursors;
    }
    std::vector<std::uint32_t> effects;
    std::function<void()> onFeedback;
};

// The user holds the left button from before the drag starts, then moves along `path` and releases
// (or presses Escape), on a thread of its own.
std::thread user(std::vector<std::pair<int, int>> path, bool escape, std::atomic<bool>& done)
{
    return std::thread([path, escape, &done] {
        testkit::Client hand(testkit::Xvfb::shared().name());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const auto& [x, y] : path) {
            hand.movePointer(x, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        if (escape)
            hand.tap(testkit::keys::escape);
        hand.button(1, false);
        done = true;
    });
}

TEST_F(XdndTest, OurDragReachesAnotherClientWithItsDataAndPicture)
{
    peer_->becomeTarget(600, 100, 200, 200, "XdndActionCopy", "UTF8_STRING");
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::unicodeText, BlockData::text(u"h\u00E9llo"));
    data->put(msg::cf::hDrop, msg::makeDropFiles({"/srv/a.wav"}));

    msg::DragImage image;
    image.width = 8;
    image.height = 6;
    image.hotSpot = {3, 2};
    for (int i = 0; i < 48; ++i)
        image.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 0x050301));

    client_.movePointer(50, 50);
    client_.button(1, true);
    std::atomic<bool> done{false};
    std::thread hand = user({{300, 200}, {650, 150}, {660, 160}, {670, 170}}, false, done);
    RecordingSource source;
    bool pictureChecked = false;
    source.onFeedback = [&] {
        const ::Window w = xdnd_->imageWindow();
        if (pictureChecked || !w)
            return;
        const msg::Point at = display_->pointer();
        int x = 0, y = 0;
        ASSERT_TRUE(client_.originOf(w, x, y));
        EXPECT_EQ(x, at.x - 3);
        EXPECT_EQ(y, at.y - 2);
        const auto shown = client_.readPixels(w, 0, 0, 8, 6);
        ASSERT_EQ(shown.size(), 48u);
        for (int i = 0; i < 48; ++i)
            EXPECT_EQ(shown[static_cast<std::size_t>(i)],
                      image.pixels[static_cast<std::size_t>(i)] & 0xFFFFFF)
                << i;
        pictureChecked = true;
    };
    std::uint32_t effect = 99;
    const msg::HResult r =
        xdnd_->doDragDrop(data, source, msg::dropEffect::copy | msg::dropEffect::move, &image, effect);
    hand.join();
    EXPECT_EQ(r, msg::hr::dragDropDrop);
    EXPECT_EQ(effect, msg::dropEffect::copy);
    EXPECT_TRUE(pictureChecked);
    EXPECT_EQ(xdnd_->imageWindow(), 0u);
    EXPECT_EQ(peer_->converted(), "h\xC3\xA9llo");
    const auto heard = peer_->heard();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().message, "enter");
    EXPECT_EQ(heard.front().types,
              (std::vector<std::string>{"text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8"}));
    EXPECT_EQ(heard[1].message, "position");
    EXPECT_EQ(heard[1].action, "XdndActionCopy");
    EXPECT_EQ(heard.back().message, "drop");
    EXPECT_NE(std::find(source.effects.begin(), source.effects.end(), msg::dropEffect::copy),
              source.effects.end());
}

TEST_F(XdndTest, EscapeOverAnotherClientCancelsTheDrag)
{
    peer_->becomeTarget(600, 100, 200, 200, "XdndActionCopy", "UTF8_STRING");
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::unicodeText, BlockData::text(u"never"));
    client_.movePointer(50, 60);
    client_.button(1, true);
    std::atomic<bool> done{false};
    std::thread hand = user({{650, 150}, {660, 160}}, true, done);
    RecordingSource source;
    std::uint32_t effect = 99;
    const msg::HResult r = xdnd_->doDragDrop(data, source, msg::dropEffect::copy, nullptr, effect);
    hand.join();
    EXPECT_EQ(r, msg::hr::dragDropCancel);
    EXPECT_EQ(effect, msg::dropEffect::none);
    const auto heard = peer_->heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().message, "leave");
    EXPECT_TRUE(peer_->converted().empty());
}

}  // namespace

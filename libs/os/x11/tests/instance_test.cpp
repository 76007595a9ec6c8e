#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "os/msg/Loop.h"
#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;
using os::x11::test::RecordingWindow;

namespace {

constexpr const char* kIdentity = "x11-instance-test \xE2\x9C\x93";
constexpr const char* kChildVariable = "OS_X11_INSTANCE_CHILD";

// Receives copy data like a marker's window: records the block and answers 1.
struct Receiver {
    explicit Receiver(X11Display& d)
        : window(d, msg::SurfaceSpec{.title = "receiver", .client = {0, 0, 1, 1}},
                 [this](RecordingWindow&, std::uint32_t m, msg::WParam,
                        msg::LParam lp) -> std::optional<msg::LResult> {
                     if (m != msg::wm::copyData) {
                         return std::nullopt;
                     }
                     const auto* cd = reinterpret_cast<const msg::CopyData*>(lp);
                     tags.push_back(cd->data);
                     blocks.emplace_back(static_cast<const char*>(cd->bytes), cd->size);
                     return 1;
                 })
    {
        d.destroySurface(window.handle());  // a marker's receiver is never shown
    }
    RecordingWindow window;
    std::vector<std::uintptr_t> tags;
    std::vector<std::string> blocks;
};

TEST(Instance, SecondProcessFindsTheMarkerHandsOverItsBlockAndBringsTheWindowForward)
{
    const std::string name = testkit::Xvfb::shared().name();
    auto display = test::openDisplay();
    ASSERT_TRUE(display);
    msg::setDisplay(display.get());
    testkit::Client client(name);
    Receiver receiver(*display);
    ASSERT_TRUE(display->createInstanceMarker(kIdentity, receiver.window.handle()));
    // Only one marker per identity; this process does not find its own.
    EXPECT_FALSE(display->createInstanceMarker(kIdentity, receiver.window.handle()));
    EXPECT_FALSE(display->findInstanceMarker(kIdentity));

    RecordingWindow main(
        *display,
        msg::SurfaceSpec{.title = "the running one", .client = {10, 10, 110, 60}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(main, client));
    RecordingWindow other(
        *display,
        msg::SurfaceSpec{.title = "focus elsewhere", .client = {200, 10, 300, 60}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(other, client));
    ASSERT_TRUE(testkit::pumpUntil([&] { return other.count(msg::wm::setFocus) > 0; }));
    main.clear();

    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kChildVariable, name.c_str(), 1);
        ::execl("/proc/self/exe", "instance_test", "--gtest_filter=InstanceChild.*", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    const bool ended = testkit::pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(receiver.tags, std::vector<std::uintptr_t>{10003});
    EXPECT_EQ(receiver.blocks, std::vector<std::string>({std::string("/tmp/some file\0", 15)}));
    // Brought forward by the other process: it has the focus now.
    EXPECT_TRUE(testkit::pumpUntil([&] { return main.count(msg::wm::setFocus) > 0; }));
}

// Runs in the child process the test above starts.
TEST(InstanceChild, HandsOverAndBringsForward)
{
    const char* name = std::getenv(kChildVariable);
    if (!name) {
        GTEST_SKIP() << "started by Instance.SecondProcess...";
    }
    auto display = test::openDisplay(name);
    ASSERT_TRUE(display);
    const auto marker = display->findInstanceMarker(kIdentity);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->process, static_cast<std::uint32_t>(::getppid()));
    EXPECT_EQ(marker->title, kIdentity);
    const std::string block("/tmp/some file\0", 15);
    EXPECT_EQ(display->sendCopyData(*marker, 10003, std::as_bytes(std::span(block.data(), block.size()))), 1);
    // The window that process really opened: the first titled top-level window of its process.
    const auto windows = display->desktopWindows();
    auto it = std::find_if(windows.begin(), windows.end(), [&](const msg::DesktopWindow& w) {
        return w.process == marker->process && w.title == "the running one";
    });
    ASSERT_NE(it, windows.end());
    EXPECT_TRUE(it->visible);
    EXPECT_TRUE(display->bringToFront(*it, false));
}

// Sends a copy-data announcement by hand, as a hostile or broken peer could.
struct ForgedSender {
    testkit::Client& client;
    ::Window marker;
    ::Window reply = 0;

    long send(std::uint32_t announced, const std::string& property, long tag = 10003)
    {
        ::Display* c = client.dpy();
        const Atom copy = XInternAtom(c, "_INSTANCE_COPY_DATA", False);
        if (!reply) {
            reply = XCreateSimpleWindow(c, DefaultRootWindow(c), 0, 0, 1, 1, 0, 0, 0);
        }
        XChangeProperty(c, reply, copy, copy, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(property.data()),
                        static_cast<int>(property.size()));
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = marker;
        ev.xclient.message_type = copy;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(reply);
        ev.xclient.data.l[1] = tag;
        ev.xclient.data.l[2] = announced;
        ev.xclient.data.l[3] = 77;
        XSendEvent(c, marker, False, 0, &ev);
        XSync(c, False);
        return 77;
    }
};

TEST(Instance, ReceivedBlockIsBoundedByTheAnnouncedSizeAndByWhatWasSent)
{
    auto display = test::openDisplay();
    ASSERT_TRUE(display);
    msg::setDisplay(display.get());
    testkit::Client client(testkit::Xvfb::shared().name());
    Receiver receiver(*display);
    ASSERT_TRUE(display->createInstanceMarker("bounded", receiver.window.handle()));
    ::Display* c = client.dpy();
    const ::Window marker = XGetSelectionOwner(c, XInternAtom(c, "_INSTANCE_MARKER:bounded", False));
    ASSERT_NE(marker, 0u);
    ForgedSender forged{client, marker};
    struct Case {
        std::uint32_t announced;
        std::string property;
        std::string received;
    };
    for (const Case& k : {Case{5, "abcdefghij", "abcde"}, Case{1000, "abc", "abc"}, Case{0, "abc", ""}}) {
        receiver.blocks.clear();
        forged.send(k.announced, k.property);
        ASSERT_TRUE(testkit::pumpUntil([&] { return !receiver.blocks.empty(); })) << k.announced;
        EXPECT_EQ(receiver.blocks[0], k.received) << k.announced;
    }
    // A block announced larger than any accepted one never reaches the window.
    receiver.blocks.clear();
    forged.send(0x7FFFFFFF, "x");
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(receiver.blocks.empty());
}

TEST(Instance, SendingToAMarkerThatWentAnswersZeroAtOnce)
{
    const std::string name = testkit::Xvfb::shared().name();
    auto first = test::openDisplay();
    ASSERT_TRUE(first);
    msg::setDisplay(first.get());
    Receiver receiver(*first);
    ASSERT_TRUE(first->createInstanceMarker("going", receiver.window.handle()));
    std::optional<msg::DesktopWindow> marker;
    std::thread([&] {
        auto second = test::openDisplay(name);
        marker = second->findInstanceMarker("going");
    }).join();
    ASSERT_TRUE(marker);
    first.reset();  // the first process ends: its marker goes with its connection

    msg::LResult answer = -1;
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] {
        auto second = test::openDisplay(name);
        answer = second->sendCopyData(*marker, 10003, {});
    }).join();
    EXPECT_EQ(answer, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace

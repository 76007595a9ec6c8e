#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "os/core/Clock.h"

#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "os/msg/Window.h"
#include "support/TestWindow.h"

using namespace os::msg;
using os::msg::test::TestWindow;

namespace {

constexpr std::uint32_t ping = wm::user + 1;

LResult plainProc(WindowHandle w, std::uint32_t m, WParam wp, LParam lp)
{
    return defWindowProc(w, m, wp, lp);
}

class Windows : public ::testing::Test {
protected:
    void TearDown() override { test::drainQueue(); }
};

TEST_F(Windows, ClassRegistrationRefusesDuplicatesAndClassesInUse)
{
    const std::uint16_t atom = registerClass(WindowClass{"Reg-Class", &plainProc, nullptr});
    ASSERT_GE(atom, 0xC000);
    struct Case {
        WindowClass cls;
        std::uint32_t error;
    };
    for (const Case& c : {Case{{"reg-CLASS", &plainProc, nullptr}, os::error::classAlreadyExists},
                          Case{{"", &plainProc, nullptr}, os::error::invalidParameter},
                          Case{{"no-proc", nullptr, nullptr}, os::error::invalidParameter}}) {
        os::setLastError(0);
        EXPECT_EQ(registerClass(c.cls), 0) << c.cls.name;
        EXPECT_EQ(os::lastError(), c.error) << c.cls.name;
    }

    const WindowHandle byAtom = createWindow({.classAtom = atom, .title = "t"});
    ASSERT_TRUE(byAtom);
    EXPECT_EQ(windowClassName(byAtom), "Reg-Class");
    os::setLastError(0);
    EXPECT_FALSE(unregisterClass("REG-class"));
    EXPECT_EQ(os::lastError(), os::error::classHasWindows);
    EXPECT_TRUE(destroyWindow(byAtom));
    EXPECT_TRUE(unregisterClass("REG-class"));
    os::setLastError(0);
    EXPECT_FALSE(unregisterClass(atom));
    EXPECT_EQ(os::lastError(), os::error::classDoesNotExist);
    EXPECT_FALSE(createWindow({.className = "Reg-Class"}));
    EXPECT_EQ(os::lastError(), os::error::classDoesNotExist);
}

TEST_F(Windows, AClassKeepsWhatItWasRegisteredWith)
{
    int instance = 0;
    const WindowClass registered{
        "Info-Class",         &plainProc, &instance, cs::dblClks | cs::ownDc, loadIcon(idi::application),
        loadCursor(idc::hand)};
    ASSERT_NE(registerClass(registered), 0);
    WindowClass found;
    ASSERT_TRUE(classInfo("INFO-class", found));
    EXPECT_EQ(found.name, "Info-Class");
    EXPECT_EQ(found.proc, &plainProc);
    EXPECT_EQ(found.instance, &instance);
    EXPECT_EQ(found.style, cs::dblClks | cs::ownDc);
    EXPECT_EQ(iconId(found.icon), idi::application);
    EXPECT_EQ(cursorId(found.cursor), idc::hand);
    EXPECT_TRUE(unregisterClass("Info-Class"));
    os::setLastError(0);
    EXPECT_FALSE(classInfo("Info-Class", found));
    EXPECT_EQ(os::lastError(), os::error::classDoesNotExist);
}

TEST_F(Windows, RegistrationFailsOnceEveryClassAtomIsTaken)
{
    std::vector<std::uint16_t> atoms;
    for (int i = 0;; ++i) {
        const std::uint16_t atom =
            registerClass(WindowClass{std::to_string(i) + "-full", &plainProc, nullptr});
        if (atom == 0) {
            EXPECT_EQ(os::lastError(), os::error::notEnoughMemory);
            break;
        }
        atoms.push_back(atom);
        ASSERT_LE(atoms.size(), 0x4000u) << "more atoms than exist";
    }
    EXPECT_EQ(atoms.size(), 0x4000u);
    ASSERT_TRUE(unregisterClass(atoms[100]));
    EXPECT_EQ(registerClass(WindowClass{"Full-again", &plainProc, nullptr}), atoms[100]);
    EXPECT_TRUE(unregisterClass("Full-again"));
    for (std::uint16_t a : atoms) {
        if (a != atoms[100]) {
            EXPECT_TRUE(unregisterClass(a));
        }
    }
}

TEST_F(Windows, CreationSendsNcCreateThenCreateWithTheArguments)
{
    const void* seenParam = nullptr;
    TestWindow w(
        [&](TestWindow&, std::uint32_t m, WParam, LParam lp) -> std::optional<LResult> {
            if (m == wm::create) {
                seenParam = reinterpret_cast<const CreateWindowArgs*>(lp)->param;
            }
            return std::nullopt;
        },
        CreateWindowArgs{.title = "Hello", .style = 0x10, .width = 40, .height = 30});
    ASSERT_TRUE(w.handle());
    EXPECT_EQ(w.messages(), (std::vector<std::uint32_t>{wm::ncCreate, wm::create}));
    EXPECT_EQ(seenParam, &w);
    EXPECT_EQ(windowTitle(w.handle()), "Hello");
    EXPECT_EQ(windowStyle(w.handle()), 0x10u);
    EXPECT_EQ(windowThreadId(w.handle()), os::currentThreadId());
    Rect r;
    ASSERT_TRUE(clientRect(w.handle(), r));
    EXPECT_EQ(r, (Rect{0, 0, 40, 30}));
    EXPECT_TRUE(setWindowTitle(w.handle(), "Other"));
    EXPECT_EQ(windowTitle(w.handle()), "Other");
}

TEST_F(Windows, ARefusedCreationDestroysTheWindowAgain)
{
    struct Case {
        std::uint32_t refused;
        LResult answer;
        std::vector<std::uint32_t> expected;
    };
    for (const Case& c : {Case{wm::ncCreate, 0, {wm::ncCreate, wm::ncDestroy}},
                          Case{wm::create, -1, {wm::ncCreate, wm::create, wm::destroy, wm::ncDestroy}}}) {
        TestWindow w([&](TestWindow&, std::uint32_t m, WParam, LParam) -> std::optional<LResult> {
            if (m == c.refused) {
                return c.answer;
            }
            return std::nullopt;
        });
        EXPECT_FALSE(w.handle());
        EXPECT_EQ(w.messages(), c.expected);
    }
}

TEST_F(Windows, DestroyingAParentDestroysItsChildrenAndDropsTheirMessages)
{
    std::vector<std::pair<char, std::uint32_t>> log;
    auto logger = [&](char who) {
        return [&log, who](TestWindow&, std::uint32_t m, WParam, LParam) -> std::optional<LResult> {
            if (m == wm::destroy || m == wm::ncDestroy) {
                log.emplace_back(who, m);
            }
            return std::nullopt;
        };
    };
    auto parent = std::make_unique<TestWindow>(logger('p'));
    TestWindow child(logger('c'), CreateWindowArgs{.parent = parent->handle(), .menu = 42});
    ASSERT_TRUE(child.handle());
    EXPECT_EQ(parentWindow(child.handle()), parent->handle());
    EXPECT_EQ(childWindow(parent->handle(), 42), child.handle());
    EXPECT_FALSE(childWindow(parent->handle(), 43));

    ASSERT_TRUE(postMessage(child.handle(), ping, 0, 0));
    ASSERT_TRUE(postMessage(parent->handle(), ping, 0, 0));
    ASSERT_TRUE(postMessage({}, ping, 5, 0));
    ASSERT_TRUE(invalidateRect(child.handle(), nullptr, false));
    const WindowHandle p = parent->handle();
    parent.reset();

    const std::vector<std::pair<char, std::uint32_t>> expected{
        {'p', wm::destroy}, {'c', wm::destroy}, {'c', wm::ncDestroy}, {'p', wm::ncDestroy}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(isWindow(p));
    EXPECT_FALSE(isWindow(child.handle()));
    // Only the thread message is left.
    const auto left = test::drainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].window);
    EXPECT_EQ(left[0].wParam, 5u);
}

TEST_F(Windows, CloseDestroysThroughTheDefaultProcedure)
{
    TestWindow w;
    EXPECT_EQ(sendMessage(w.handle(), wm::close, 0, 0), 0);
    EXPECT_FALSE(isWindow(w.handle()));
    EXPECT_EQ(w.count(wm::ncDestroy), 1);
}

TEST_F(Windows, OnlyTheOwningThreadDestroysOrSubclasses)
{
    TestWindow w;
    bool destroyed = true;
    std::uint32_t error = 0;
    WindowProc replaced = &plainProc;
    std::thread other([&] {
        destroyed = destroyWindow(w.handle());
        error = os::lastError();
        replaced = setWindowProc(w.handle(), &plainProc);
    });
    other.join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, os::error::accessDenied);
    EXPECT_EQ(replaced, nullptr);
    EXPECT_TRUE(isWindow(w.handle()));

    EXPECT_EQ(setWindowProc(w.handle(), &plainProc), &TestWindow::proc);
    sendMessage(w.handle(), ping, 0, 0);
    EXPECT_EQ(w.count(ping), 0) << "the new procedure receives the message";
    setWindowProc(w.handle(), &TestWindow::proc);
}

TEST_F(Windows, ChildrenMustBelongToTheParentsThread)
{
    TestWindow parent;
    WindowHandle child{1};
    std::uint32_t error = 0;
    std::thread other([&] {
        child = createWindow({.className = TestWindow::className(), .parent = parent.handle()});
        error = os::lastError();
    });
    other.join();
    EXPECT_FALSE(child);
    EXPECT_EQ(error, os::error::accessDenied);
    EXPECT_FALSE(createWindow({.className = TestWindow::className(), .parent = WindowHandle{777}}));
    EXPECT_EQ(os::lastError(), os::error::invalidWindowHandle);
}

TEST_F(Windows, UserDataBelongsToTheWindow)
{
    TestWindow w;  // keeps its own pointer there
    EXPECT_EQ(windowUserData(w.handle()), reinterpret_cast<std::intptr_t>(&w));
    EXPECT_EQ(setWindowUserData(w.handle(), 5), reinterpret_cast<std::intptr_t>(&w));
    EXPECT_EQ(windowUserData(w.handle()), 5);
    setWindowUserData(w.handle(), reinterpret_cast<std::intptr_t>(&w));
    EXPECT_EQ(windowUserData(WindowHandle{99}), 0);
}

// Update regions.
class Paint : public Windows {};

TEST_F(Paint, InvalidRectanglesUniteAndAreClippedToTheClientArea)
{
    TestWindow w;  // 100 x 80
    Rect a{10, 10, 30, 30};
    Rect b{20, 20, 40, 40};
    Rect outside{90, 70, 200, 200};
    invalidateRect(w.handle(), &a, false);
    invalidateRect(w.handle(), &b, false);
    invalidateRect(w.handle(), &outside, false);
    Rect bound;
    ASSERT_TRUE(getUpdateRect(w.handle(), bound));
    EXPECT_EQ(bound, (Rect{10, 10, 100, 80}));

    auto region = updateRegion(w.handle());
    long area = 0;
    for (const auto& r : region) {
        area += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        for (const auto& s : region) {
            if (&r != &s) {
                Rect i{std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right),
                       std::min(r.bottom, s.bottom)};
                EXPECT_TRUE(i.empty()) << "pieces overlap";
            }
        }
    }
    EXPECT_EQ(area, 400 + 400 - 100 + 10 * 10);

    // Validating the first rectangle leaves b without its overlap, plus the clipped corner.
    validateRect(w.handle(), &a);
    area = 0;
    for (const auto& r : updateRegion(w.handle())) {
        area += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    }
    EXPECT_EQ(area, 400 - 100 + 100);
}

TEST_F(Paint, PaintRepeatsUntilTheWindowIsValidated)
{
    int paints = 0;
    std::vector<bool> erases;
    TestWindow w([&](TestWindow& self, std::uint32_t m, WParam, LParam) -> std::optional<LResult> {
        if (m == wm::paint && ++paints == 1) {
            return 0;  // ignores the request: it stays
        }
        if (m == wm::paint) {
            PaintInfo info;
            beginPaint(self.handle(), info);
            EXPECT_EQ(info.paint, (Rect{0, 0, 100, 80}));
            erases.push_back(info.erase);
            endPaint(self.handle(), info);
            return 0;
        }
        return std::nullopt;
    });
    invalidateRect(w.handle(), nullptr, true);
    Message m;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(peekMessage(m, true));
        EXPECT_EQ(m.message, wm::paint);
        EXPECT_EQ(m.window, w.handle());
        dispatchMessage(m);
    }
    EXPECT_FALSE(peekMessage(m, true));
    EXPECT_EQ(paints, 2);

    Rect r;
    invalidateRect(w.handle(), nullptr, false);
    EXPECT_TRUE(updateWindow(w.handle()));
    EXPECT_EQ(paints, 3);
    EXPECT_FALSE(getUpdateRect(w.handle(), r));
    EXPECT_EQ(erases, (std::vector<bool>{true, false}));
}

TEST_F(Paint, AnInvalidationFromAnotherThreadWakesTheOwner)
{
    TestWindow w;
    std::thread other = os::startThread([&] {
        os::Clock::current().sleepFor(std::chrono::milliseconds(20));
        Rect r{1, 2, 3, 4};
        invalidateRect(w.handle(), &r, false);
    });
    Message m;
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, wm::paint);
    Rect bound;
    ASSERT_TRUE(getUpdateRect(w.handle(), bound));
    EXPECT_EQ(bound, (Rect{1, 2, 3, 4}));
    other.join();
    validateRect(w.handle(), nullptr);
}

TEST_F(Paint, ShrinkingTheClientAreaClipsTheRegion)
{
    TestWindow w;
    invalidateRect(w.handle(), nullptr, false);
    setClientSize(w.handle(), 10, 5);
    Rect bound;
    ASSERT_TRUE(getUpdateRect(w.handle(), bound));
    EXPECT_EQ(bound, (Rect{0, 0, 10, 5}));
    setClientSize(w.handle(), 0, 0);
    EXPECT_FALSE(getUpdateRect(w.handle(), bound));
}

}  // namespace

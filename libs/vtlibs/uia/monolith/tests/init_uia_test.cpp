#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/AsyncEventTargets.h"
#include "common/WindowClasses.h"
#include "os/msg/Window.h"
#include "vt/gp/Alert.h"
#include "vt/gp/Assertion.h"
#include "vt/gp/ModuleResources.h"
#include "vt/uia/Init.h"

using namespace VT::UIA;
namespace msg = os::msg;
using DETAIL::windowClassName;

namespace {

// Stands for the user at the alert box: writes the text to standard error and presses OK.
struct EchoingHandler final : VT::GP::IAlertHandler {
    std::int32_t show(std::string_view text, std::int32_t*, std::int32_t*, std::int32_t*,
                      const char**) override
    {
        const std::string out = "<alert>" + std::string(text) + "</alert>";
        (void)!::write(STDERR_FILENO, out.data(), out.size());
        return VT::GP::answerOk;
    }
};
EchoingHandler gEcho;

std::string exactly(const std::string& text)
{
    std::string re = "^";
    for (char c : text) {
        if (std::strchr(".[]()*+?{}|^$\\", c)) {
            re += '\\';
        }
        re += c;
    }
    return re + "$";
}

// The alert of a handshake check: the start-up's source file and the line.
std::string reported(int line)
{
    std::string source = __FILE__;
    source.replace(source.rfind("tests/init_uia_test.cpp"), std::string::npos, "src/common/init_uia.cpp");
    return exactly("<alert>Error " + source + ":" + std::to_string(line) + "</alert>");
}

bool classExists(const std::string& name)
{
    msg::WindowClass cls;
    return msg::classInfo(name, cls);
}

// Nothing of the framework's start is left.
void expectNothingStarted()
{
    for (int k = 0; k < DETAIL::WindowKind::Count; ++k) {
        EXPECT_FALSE(classExists(windowClassName(k))) << windowClassName(k);
    }
    EXPECT_FALSE(DETAIL::windowClassesRegistered());
    EXPECT_FALSE(DETAIL::asyncEventWindow());
}

msg::LResult foreignProc(msg::WindowHandle w, std::uint32_t m, msg::WParam wp, msg::LParam lp)
{
    return msg::defWindowProc(w, m, wp, lp);
}

class FrameworkStart : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { shutdownUIA(); }
};

TEST_F(FrameworkStart, AVersionMismatchEndsTheProcessWithItsLine)
{
    struct Case {
        std::uint32_t api;
        std::uint32_t build;
        int line;
    };
    for (const Case& c :
         {Case{0x4010001, buildVersion, 150}, Case{0, buildVersion, 150}, Case{0x4010001, 0x100002, 150},
          Case{apiVersion, 0xF0002, 153}, Case{apiVersion, 0xF0000, 153}, Case{apiVersion, 0x100001, 156},
          Case{apiVersion, 0x0001, 156}}) {
        EXPECT_EXIT(
            {
                VT::GP::setAlertHandler(&gEcho);
                initUIA(c.api, c.build);
            },
            ::testing::ExitedWithCode(1), reported(c.line))
            << std::hex << c.api << " " << c.build;
    }
}

TEST_F(FrameworkStart, AThrownMismatchIsCaughtAndUndoesTheStart)
{
    ASSERT_TRUE(initUIA(apiVersion, buildVersion));
    VT::GP::Assertion::setThrowOnAssertion(true);
    const bool started = initUIA(apiVersion, 0xF0002);
    VT::GP::Assertion::setThrowOnAssertion(false);
    EXPECT_FALSE(started);
    expectNothingStarted();
}

TEST_F(FrameworkStart, RegistersTheFiveClassesTheCursorsAndTheAsyncWindow)
{
    ASSERT_TRUE(initUIA(apiVersion, buildVersion));
    char handle[32];
    std::snprintf(handle, sizeof handle, "%016" PRIXPTR,
                  reinterpret_cast<std::uintptr_t>(VT::GP::getModuleHandle()));
    struct Kind {
        const char* prefix;
        std::uint32_t style;
    };
    const Kind kinds[] = {{"VTNormalWindow", msg::cs::dblClks},
                          {"VTFramelessWindow", msg::cs::dblClks},
                          {"VTChildWindow", msg::cs::dblClks},
                          {"VTVSTChildWindow", msg::cs::ownDc | msg::cs::dblClks},
                          {"VTOverlayWindow", msg::cs::dblClks}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(windowClassName(k), kinds[k].prefix + std::string(handle));
        msg::WindowClass cls;
        ASSERT_TRUE(msg::classInfo(windowClassName(k), cls)) << k;
        EXPECT_EQ(cls.style, kinds[k].style) << k;
        EXPECT_EQ(cls.instance, VT::GP::getModuleHandle());
        EXPECT_EQ(msg::iconId(cls.icon), msg::idi::application);
        EXPECT_EQ(msg::cursorId(cls.cursor), msg::idc::arrow);
    }
    EXPECT_EQ(windowClassName(5), windowClassName(0));
    EXPECT_EQ(windowClassName(-1), windowClassName(0));

    namespace idc = msg::idc;
    const std::vector<std::uint32_t> cursors{
        idc::arrow,   idc::cross,    idc::hand,   idc::ibeam,    idc::no,
        idc::sizeAll, idc::sizeNesw, idc::sizeNs, idc::sizeNwse, idc::sizeWe,
        idc::upArrow, idc::wait,     0,           idc::hand,     idc::hand,
        idc::arrow,   idc::arrow};
    for (int k = 0; k < DETAIL::cursorKinds; ++k) {
        EXPECT_EQ(msg::cursorId(DETAIL::cursorOfKind(k)), cursors[k]) << k;
    }
    EXPECT_FALSE(DETAIL::cursorOfKind(12));
    EXPECT_TRUE(DETAIL::asyncEventWindow());
}

TEST_F(FrameworkStart, FramelessAndOverlayClassesAnswerTheirOwnMessages)
{
    ASSERT_TRUE(initUIA(apiVersion, buildVersion));
    struct Case {
        int kind;
        std::uint32_t message;
        msg::WParam wParam;
        msg::LResult answer;
    };
    for (const Case& c :
         {Case{1, msg::wm::ncCalcSize, 1, 0x700}, Case{1, msg::wm::ncCalcSize, 0, 0},
          Case{1, msg::wm::ncPaint, 0, 0}, Case{4, msg::wm::mouseActivate, 0, msg::ma::noActivate},
          Case{0, msg::wm::mouseActivate, 0, 0}, Case{1, msg::wm::mouseActivate, 0, 0}}) {
        const std::string& name = windowClassName(c.kind);
        const msg::WindowHandle w = msg::createWindow({.className = name, .width = 10, .height = 10});
        ASSERT_TRUE(w) << c.kind;
        EXPECT_EQ(msg::sendMessage(w, c.message, c.wParam, 0), c.answer) << c.kind << " " << c.message;
        msg::destroyWindow(w);
    }
}

TEST_F(FrameworkStart, ShutDownWithoutAStartLeavesOthersClassesAlone)
{
    ASSERT_NE(msg::registerClass(msg::WindowClass{"someone-elses-class", &foreignProc, nullptr}), 0);
    shutdownUIA();
    shutdownUIA();
    expectNothingStarted();
    EXPECT_TRUE(classExists("someone-elses-class"));
    msg::unregisterClass("someone-elses-class");
}

TEST_F(FrameworkStart, StartsAgainAfterAShutDown)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(initUIA(apiVersion, buildVersion)) << round;
        EXPECT_TRUE(classExists(windowClassName(4)));
        EXPECT_TRUE(DETAIL::asyncEventWindow());
        shutdownUIA();
        expectNothingStarted();
    }
}

TEST_F(FrameworkStart, AFailedRegistrationLeavesNoneOfItsClassesAndUndoesTheStart)
{
    // Someone else holds the name of the third class.
    ASSERT_NE(msg::registerClass(msg::WindowClass{windowClassName(2), &foreignProc, nullptr}), 0);
    EXPECT_FALSE(initUIA(apiVersion, buildVersion));
    for (int k : {0, 1, 3, 4}) {
        EXPECT_FALSE(classExists(windowClassName(k))) << k;
    }
    msg::WindowClass held;
    ASSERT_TRUE(msg::classInfo(windowClassName(2), held));
    EXPECT_EQ(held.proc, &foreignProc);
    EXPECT_FALSE(DETAIL::asyncEventWindow());
    EXPECT_TRUE(msg::unregisterClass(windowClassName(2)));

    ASSERT_TRUE(initUIA(apiVersion, buildVersion));  // the name free again, the start succeeds
}

}  // namespace

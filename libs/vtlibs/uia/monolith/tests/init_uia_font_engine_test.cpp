// The framework's start on a machine where the font engine cannot start: this program's own
// FT_Init_FreeType takes the place of FreeType's and refuses, as FreeType does when it runs out of
// memory.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/AsyncEventTargets.h"
#include "common/WindowClasses.h"
#include "os/msg/Window.h"
#include "vt/gp/Log.h"
#include "vt/uia/FreeTypeLibrary.h"
#include "vt/uia/Init.h"

namespace {
int gEngineStarts = 0;
}

extern "C" FT_Error FT_Init_FreeType(FT_Library* library)
{
    ++gEngineStarts;
    *library = nullptr;
    return FT_Err_Out_Of_Memory;
}

namespace {

using namespace VT::UIA;

void expectNothingStarted()
{
    for (int k = 0; k < DETAIL::WindowKind::Count; ++k) {
        os::msg::WindowClass cls;
        EXPECT_FALSE(os::msg::classInfo(DETAIL::windowClassName(k), cls)) << k;
    }
    EXPECT_FALSE(DETAIL::windowClassesRegistered());
    EXPECT_FALSE(DETAIL::asyncEventWindow());
}

TEST(FrameworkStartWithoutFontEngine, FailsSaysWhyAndLeavesNothingStarted)
{
    std::ostringstream log;
    VT::GP::setLogStream(VT::GP::logLevel, &log);
    EXPECT_FALSE(initUIA(apiVersion, buildVersion));
    EXPECT_EQ(gEngineStarts, 1);
    expectNothingStarted();
    EXPECT_NE(log.str().find("the font engine could not be started"), std::string::npos) << log.str();
    // Fonts made later find no engine either: none of them gets a face.
    EXPECT_FALSE(FreeTypeLibrary::instance().isReady());

    // A second start fails the same way and leaves nothing behind either.
    EXPECT_FALSE(initUIA(apiVersion, buildVersion));
    expectNothingStarted();
    VT::GP::setLogStream(VT::GP::logLevel, nullptr);
    shutdownUIA();
}

}  // namespace

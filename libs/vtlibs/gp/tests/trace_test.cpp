#include "vt/gp/Trace.h"

#include "os/core/Debugger.h"
#include "os/core/Journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace VT::GP;

namespace {

void collect(void* self, std::string_view text)
{
    static_cast<std::vector<std::string>*>(self)->emplace_back(text);
}

class TraceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        traceMode = 0;
        clearTraceChannels();
        setTraceConsole(nullptr);
    }
    std::vector<std::string> out;
};

struct EnabledCase {
    std::int32_t mode;
    const char* channel;
    bool enabled;
};

TEST_F(TraceTest, EnablingByModeSignAndListedNames)
{
    enableTraceChannel("GP");
    enableTraceChannel("");  // an empty listed name enables nothing
    const EnabledCase cases[] = {
        {0, "+GP.VolumeInfo.rescanInternal", true},
        {1, "+GP.VolumeInfo.rescanInternal", true},
        {2, "+GP.VolumeInfo.rescanInternal", true},
        {7, "+GP.VolumeInfo.rescanInternal", true},
        {0, nullptr, true},
        {0, "", true},
        {0, "GP.VolumeInfo.rescanInternal", false},
        {0, "-GP", false},
        {1, "-GP.VolumeInfo", true},
        {1, "GP.VolumeInfo", true},
        {1, "GP", true},
        {1, "GPX", false},
        {1, "GPU.Driver", false},
        {1, "Other", false},
        {2, "Other", true},
        {2, "-Other", false},
        {2, "-GP.VolumeInfo", true},
        {2, "-GPX", false},
        {3, "GP", false},
        {-1, "GP", false},
    };
    for (const auto& c : cases) {
        traceMode = c.mode;
        EXPECT_EQ(isTraceEnabled(c.channel), c.enabled)
            << "mode " << c.mode << " " << (c.channel ? c.channel : "null");
    }
}

TEST_F(TraceTest, ListedDeeperNameDoesNotEnableItsParent)
{
    enableTraceChannel("GP.VolumeInfo");
    traceMode = 1;
    EXPECT_TRUE(isTraceEnabled("GP.VolumeInfo.rescanInternal"));
    EXPECT_FALSE(isTraceEnabled("GP"));
    EXPECT_FALSE(isTraceEnabled("GP.Volume"));
    clearTraceChannels();
    EXPECT_FALSE(isTraceEnabled("GP.VolumeInfo.rescanInternal"));
}

TEST_F(TraceTest, LineIsChannelWithoutSignColonAndMessage)
{
    os::ScopedDebuggerStandIn attached(true, &collect, &out);
    trace("+GP.VolumeInfo.rescanInternal", std::string("DriveType DRIVE_NO_ROOT_DIR detected!?!"));
    trace("", std::string("only the message"));
    trace(nullptr, std::string("null channel"));
    trace("+", std::string("sign only"));
    trace("GP.Off", std::string("disabled"));
    trace("+msg", "abcdef", 3);  // the length bounds the message, not its NUL
    trace("+bad", std::string("A\xC3"
                              "B\xED\xA0\x80"
                              "C"));
    const std::vector<std::string> expected = {
        "GP.VolumeInfo.rescanInternal: DriveType DRIVE_NO_ROOT_DIR detected!?!\n",
        "only the message\n",
        "null channel\n",
        "sign only\n",
        "msg: abc\n",
        "bad: ABC\n",
    };
    EXPECT_EQ(out, expected);
}

TEST_F(TraceTest, NoDebuggerMeansNoOutput)
{
    os::ScopedDebuggerStandIn detached(false, &collect, &out);
    trace("+GP", std::string("lost"));
    EXPECT_TRUE(out.empty());
}

TEST_F(TraceTest, ConsoleTakesThePlaceOfTheDebugger)
{
    os::ScopedDebuggerStandIn attached(true, &collect, &out);
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    setTraceConsole(console);
    trace("+GP.Fonts", std::string("caf\xC3\xA9"));
    std::rewind(console);
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, console);
    std::fclose(console);
    setTraceConsole(nullptr);
    EXPECT_EQ(std::string(buf, n), "GP.Fonts: caf\xC3\xA9\n");
    EXPECT_TRUE(out.empty());
}

// The journal gets every line written, whichever other output takes it, and no line filtered out.
TEST_F(TraceTest, JournalGetsEveryWrittenLineAtDebugPriority)
{
    std::vector<std::pair<os::JournalPriority, std::string>> journal;
    os::ScopedJournalStandIn standIn(
        [](void* self, os::JournalPriority p, std::string_view text) {
            static_cast<std::vector<std::pair<os::JournalPriority, std::string>>*>(self)->emplace_back(p,
                                                                                                       text);
        },
        &journal);
    os::ScopedDebuggerStandIn detached(false, &collect, &out);
    trace("+USB", std::string("stall at dnload 5"));
    trace("GP.Hidden", std::string("filtered out"));
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    setTraceConsole(console);
    trace("", std::string("with a console"));
    setTraceConsole(nullptr);
    std::fclose(console);
    EXPECT_TRUE(out.empty());
    const std::vector<std::pair<os::JournalPriority, std::string>> expected{
        {os::JournalPriority::debug, "USB: stall at dnload 5"},
        {os::JournalPriority::debug, "with a console"},
    };
    EXPECT_EQ(journal, expected);
}

}  // namespace

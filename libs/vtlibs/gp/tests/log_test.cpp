#include "vt/gp/Log.h"

#include "os/core/Debugger.h"
#include "os/core/Journal.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VT::GP;

namespace {

struct Captured {
    std::mutex mutex;
    std::vector<std::string> lines;
    static void sink(void* self, std::string_view text)
    {
        auto* c = static_cast<Captured*>(self);
        std::lock_guard lock(c->mutex);
        c->lines.emplace_back(text);
    }
};

struct RecordingSource : LogEventSource {
    std::vector<std::pair<std::uint32_t, std::string>> reports;
    void reportError(std::uint32_t eventId, const char* text) override
    {
        reports.emplace_back(eventId, text);
    }
};

class LogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        logLevel = 2;
        for (std::uint32_t i = 0; i < 4; ++i)
            setLogStream(i, nullptr);
        setLogEventSource(nullptr);
    }
    Captured debugger;
    RecordingSource source;
};

TEST_F(LogTest, LevelRuleWithTheDefaultSetting)
{
    EXPECT_EQ(logLevel, 2u);
    EXPECT_FALSE(isLogLevelEnabled(1));  // the USB layer's detail messages
    EXPECT_TRUE(isLogLevelEnabled(2));
    EXPECT_TRUE(isLogLevelEnabled(3));
    logLevel = 0;
    EXPECT_TRUE(isLogLevelEnabled(0));
    logLevel = 3;
    EXPECT_FALSE(isLogLevelEnabled(2));
}

TEST_F(LogTest, StreamOfTheCurrentLevelGetsTheTextUnchanged)
{
    std::ostringstream current, other;
    setLogStream(2, &current);
    setLogStream(1, &other);
    logMessage(2, "%s: Unsupported wTransferSize (%d)\n", "DFUDevice", 4096);
    logMessage(3, "no line end");
    EXPECT_EQ(current.str(), "DFUDevice: Unsupported wTransferSize (4096)\nno line end");
    EXPECT_EQ(other.str(), "");
}

TEST_F(LogTest, DebuggerGetsTheTextOnlyWhenAttached)
{
    {
        os::ScopedDebuggerStandIn attached(true, &Captured::sink, &debugger);
        logMessage(2, "%s: Unsupported wTransferSize (%d)\n", "dfu", 7);
    }
    {
        os::ScopedDebuggerStandIn detached(false, &Captured::sink, &debugger);
        logMessage(2, "not seen\n");
    }
    ASSERT_EQ(debugger.lines.size(), 1u);
    EXPECT_EQ(debugger.lines[0], "dfu: Unsupported wTransferSize (7)\n");
}

// A user whose update failed finds its reasons in the journal, with or without a debugger or a
// stream, each level at its priority and without the line end.
TEST_F(LogTest, JournalGetsEveryWrittenTextAtTheLevelsPriority)
{
    std::vector<std::pair<os::JournalPriority, std::string>> journal;
    os::ScopedJournalStandIn standIn(
        [](void* self, os::JournalPriority p, std::string_view text) {
            static_cast<std::vector<std::pair<os::JournalPriority, std::string>>*>(self)->emplace_back(p,
                                                                                                       text);
        },
        &journal);
    os::ScopedDebuggerStandIn detached(false, &Captured::sink, &debugger);
    std::ostringstream stream;
    logLevel = 0;
    logMessage(0, "level %d", 0);
    logMessage(1, "DFUDevice: Unsupported wTransferSize (%d)\n", 4096);
    setLogStream(0, &stream);
    logMessage(2, "exclusive open refused");
    logMessage(3, "severe\n");
    EXPECT_TRUE(debugger.lines.empty());
    EXPECT_EQ(stream.str(), "exclusive open refusedsevere\n");
    const std::vector<std::pair<os::JournalPriority, std::string>> expected{
        {os::JournalPriority::debug, "level 0"},
        {os::JournalPriority::info, "DFUDevice: Unsupported wTransferSize (4096)"},
        {os::JournalPriority::error, "exclusive open refused"},
        {os::JournalPriority::critical, "severe"},
    };
    EXPECT_EQ(journal, expected);
}

TEST_F(LogTest, EventSourceGetsSeriousLevelsOnlyWithoutAStream)
{
    os::ScopedDebuggerStandIn detached(false);
    logMessage(2, "error %d", 2);
    setLogEventSource(&source);
    logMessage(1, "detail");
    logMessage(2, "error %d", 2);
    logMessage(3, "severe %d", 3);
    std::ostringstream stream;
    setLogStream(2, &stream);
    logMessage(3, "to the stream");
    ASSERT_EQ(source.reports.size(), 2u);
    EXPECT_EQ(source.reports[0], (std::pair<std::uint32_t, std::string>{0xC0000102u, "error 2"}));
    EXPECT_EQ(source.reports[1], (std::pair<std::uint32_t, std::string>{0xC0000103u, "severe 3"}));
    EXPECT_EQ(stream.str(), "to the stream");
}

TEST_F(LogTest, LongTextIsCutAt1023BytesForEveryOutput)
{
    std::ostringstream stream;
    setLogStream(2, &stream);
    setLogEventSource(&source);
    os::ScopedDebuggerStandIn attached(true, &Captured::sink, &debugger);
    std::string big(5000, 'x');
    big[1022] = 'E';
    logMessage(2, "%s", big.c_str());
    EXPECT_EQ(stream.str(), big.substr(0, 1023));
    ASSERT_EQ(debugger.lines.size(), 1u);
    EXPECT_EQ(debugger.lines[0], big.substr(0, 1023));
    EXPECT_TRUE(source.reports.empty());  // a stream is set

    setLogStream(2, nullptr);
    logMessage(3, "%s%s", big.c_str(), "tail");
    ASSERT_EQ(source.reports.size(), 1u);
    EXPECT_EQ(source.reports[0].second, big.substr(0, 1023));
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveOnAStream)
{
    std::ostringstream stream;
    setLogStream(2, &stream);
    constexpr int threads = 4, messages = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < messages; ++i)
                logMessage(2, "worker %d message %03d of a line long enough to be torn\n", t, i);
        });
    for (auto& w : workers)
        w.join();
    std::istringstream in(stream.str());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "worker %d message %d of a line long enough to be torn", &t, &i),
                  2)
            << line;
        EXPECT_EQ(line, "worker " + std::to_string(t) + " message " +
                            (i < 10    ? "00"
                             : i < 100 ? "0"
                                       : "") +
                            std::to_string(i) + " of a line long enough to be torn");
        ++count;
    }
    EXPECT_EQ(count, threads * messages);
}

}  // namespace

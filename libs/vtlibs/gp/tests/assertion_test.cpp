#include "vt/gp/Assertion.h"

#include "os/core/Clock.h"
#include "os/core/Debugger.h"
#include "vt/gp/Alert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VT::GP;

namespace {

void writeErr(const std::string& s) { (void)!::write(STDERR_FILENO, s.data(), s.size()); }

// Stands for the user at the box: writes "<alert N>text</alert>" to standard error and presses OK.
struct RecordingHandler : IAlertHandler {
    int calls = 0;
    void (*during)() = nullptr;
    std::int32_t show(std::string_view text, std::int32_t* buttons, std::int32_t* def, std::int32_t* icon,
                      const char** caption) override
    {
        ++calls;
        writeErr("<alert " + std::to_string(calls) + ">" + std::string(text) + "</alert>");
        if (*buttons != alertOk || *def != answerNone || *icon != alertIconNone || *caption != nullptr)
            writeErr("<unexpected codes>");
        if (during)
            during();
        return answerOk;
    }
};
RecordingHandler g_handler;

// A regular expression matching exactly `text` as the whole of standard error.
std::string exactly(const std::string& text)
{
    std::string re = "^";
    for (char c : text) {
        if (std::strchr(".[]()*+?{}|^$\\", c))
            re += '\\';
        re += c;
    }
    return re + "$";
}

std::string alerted(const std::string& message) { return "<alert 1>" + message + "</alert>"; }

class AssertionDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

struct ReportCase {
    const char* name;
    const char* file;
    std::int32_t line;
    std::string text;
    bool nullText;
    std::string shown;
};

TEST_F(AssertionDeathTest, MessageShownAndExitCodeOne)
{
    const std::string t1023(1023, 't');
    const std::string t1024(1024, 't');
    const ReportCase cases[] = {
        {"file, line and text", "src/pool.cpp", 214, "blocks still in use", false,
         "Error src/pool.cpp:214\n\nblocks still in use"},
        {"no text", "init_gp", 62, "", true, "Error init_gp:62"},
        {"empty text stays", "init_gp", 7, "", false, "Error init_gp:7\n\n"},
        {"empty file stays", "", 3, "x", false, "Error :3\n\nx"},
        {"null file", nullptr, 5, "x", false, "Error (null):5\n\nx"},
        {"file outside ASCII is dropped", "d\xC3\xA9j\xC3\xA0.cpp", 9, "x", false, "Error (null):9\n\nx"},
        {"text outside ASCII is dropped", "f.cpp", 1, "caf\xC3\xA9", false, "Error f.cpp:1"},
        {"negative line", "f.cpp", -4, "", true, "Error f.cpp:-4"},
        {"text of 1023 bytes is kept, the message cut at 1023", "f", 1, t1023, false,
         ("Error f:1\n\n" + t1023).substr(0, 1023)},
        {"text of 1024 bytes is dropped", "f", 1, t1024, false, "Error f:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setAlertHandler(&g_handler);
                assertionFailed(c.file, c.line, c.nullText ? nullptr : c.text.c_str());
            },
            ::testing::ExitedWithCode(1), exactly(alerted(c.shown)))
            << c.name;
    }
}

int g_macroLine = 0;
void releasePool(int blocksInUse)
{
    g_macroLine = __LINE__ + 1;
    VT_ASSERT(blocksInUse == 0);
}

TEST_F(AssertionDeathTest, MacroReportsTheConditionWhereItFailed)
{
    releasePool(0);  // holds: returns
    EXPECT_EXIT(
        {
            setAlertHandler(&g_handler);
            releasePool(2);
        },
        ::testing::ExitedWithCode(1),
        exactly(alerted(std::string("Error ") + __FILE__ + ":" + std::to_string(g_macroLine) +
                        "\n\nblocksInUse == 0")));
    EXPECT_EXIT(
        {
            setAlertHandler(&g_handler);
            VT_ASSERT_MSG(false, "pool released while in use");
        },
        ::testing::ExitedWithCode(1), "pool released while in use</alert>$");
}

TEST_F(AssertionDeathTest, WithoutDisplayTheBoxGoesToStandardError)
{
    EXPECT_EXIT(assertionFailed("init_gp", 62, nullptr), ::testing::ExitedWithCode(1), "Error init_gp:62");
}

TEST_F(AssertionDeathTest, HooksRunBeforeAndAfterTheBox)
{
    EXPECT_EXIT(
        {
            setAlertHandler(&g_handler);
            Assertion::setPreReportHook([] { writeErr("pre;"); });
            Assertion::setPostReportHook([] { writeErr(";post"); });
            assertionFailed("h.cpp", 3, nullptr);
        },
        ::testing::ExitedWithCode(1), exactly("pre;" + alerted("Error h.cpp:3") + ";post"));
}

TEST_F(AssertionDeathTest, NestedAssertionOnTheReportingThreadEndsTheProcess)
{
    // From inside the box (a message handled in its loop), and from the pre-report hook.
    EXPECT_EXIT(
        {
            g_handler.during = [] { assertionFailed("inner.cpp", 2, "nested"); };
            setAlertHandler(&g_handler);
            Assertion::setPostReportHook([] { writeErr("post hook reached"); });
            assertionFailed("outer.cpp", 1, nullptr);
        },
        ::testing::ExitedWithCode(1), exactly(alerted("Error outer.cpp:1")));
    EXPECT_EXIT(
        {
            setAlertHandler(&g_handler);
            Assertion::setPreReportHook([] { assertionFailed("inner.cpp", 2, nullptr); });
            assertionFailed("outer.cpp", 1, nullptr);
        },
        ::testing::ExitedWithCode(1), "^$");
}

TEST_F(AssertionDeathTest, AssertionOnAnotherThreadHaltsWithoutASecondBox)
{
    EXPECT_EXIT(
        {
            static os::ScopedDebuggerStandIn* debugger = new os::ScopedDebuggerStandIn(true);
            g_handler.during = [] {
                std::thread([] { assertionFailed("other.cpp", 8, "second"); }).detach();
                // The other thread reaches its halt (a break, counted by the stand-in) and stays there.
                while (debugger->breaks() == 0)
                    os::Clock::current().sleepFor(std::chrono::milliseconds(1));
                writeErr("halted");
            };
            setAlertHandler(&g_handler);
            assertionFailed("first.cpp", 4, nullptr);
        },
        ::testing::ExitedWithCode(1), exactly(alerted("Error first.cpp:4") + "halted"));
}

std::FILE* g_atExitLog = nullptr;

TEST_F(AssertionDeathTest, EndFlushesStreamsAndRunsNoExitHandlers)
{
    // In the test's working folder: the child runs this body again and must find the same file.
    const char* path = "assertion_flush_test.txt";
    ::unlink(path);
    EXPECT_EXIT(
        {
            std::FILE* f = std::fopen(path, "w");
            std::setvbuf(f, nullptr, _IOFBF, 4096);
            std::fputs("buffered before the report;", f);
            g_atExitLog = f;
            std::atexit([] { std::fputs("exit handler ran", g_atExitLog); });
            setAlertHandler(&g_handler);
            assertionFailed("f.cpp", 1, nullptr);
        },
        ::testing::ExitedWithCode(1), exactly(alerted("Error f.cpp:1")));
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path);
    EXPECT_EQ(content, "buffered before the report;");
}

class AssertionThrowTest : public ::testing::Test {
protected:
    void SetUp() override { Assertion::setThrowOnAssertion(true); }
    void TearDown() override { Assertion::setThrowOnAssertion(false); }
};

TEST_F(AssertionThrowTest, ThrowsTheExaminedFieldsInsteadOfReporting)
{
    static const char file[] = "src/x.cpp";
    static const char text[] = "bad state";
    try {
        assertionFailed(file, 12, text);
        FAIL() << "returned";
    } catch (const Assertion::exception& e) {
        EXPECT_EQ(e.file, file);  // the caller's texts, not copies
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.line, 12);
        EXPECT_STREQ(e.what(), "Assertion in src/x.cpp:12 bad state");
    }
    try {
        assertionFailed("\xFF.cpp", 3, std::string(1024, 'a').c_str());
        FAIL() << "returned";
    } catch (const std::exception& e) {
        auto& a = dynamic_cast<const Assertion::exception&>(e);
        EXPECT_EQ(a.file, nullptr);
        EXPECT_EQ(a.text, nullptr);
        EXPECT_STREQ(e.what(), "Assertion in (null):3");
    }
}

TEST(AssertionException, EachKeepsItsOwnText)
{
    Assertion::exception a("a.cpp", 1, "first");
    Assertion::exception b("b.cpp", 2, nullptr);
    const char* aText = a.what();
    EXPECT_STREQ(b.what(), "Assertion in b.cpp:2");
    EXPECT_STREQ(aText, "Assertion in a.cpp:1 first");
    Assertion::exception c(a);
    EXPECT_STREQ(c.what(), "Assertion in a.cpp:1 first");
    EXPECT_EQ(c.file, a.file);
    EXPECT_EQ(c.line, 1);
    c = b;
    EXPECT_STREQ(c.what(), "Assertion in b.cpp:2");
    EXPECT_EQ(c.text, nullptr);
    const std::string longText(3000, 'z');
    Assertion::exception d("d", 4, longText.c_str());
    EXPECT_EQ(std::strlen(d.what()), 1023u);
}

TEST(AssertionException, ConcurrentTextsDoNotMix)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            const std::string file = "thread" + std::to_string(t) + ".cpp";
            const std::string expected = "Assertion in " + file + ":" + std::to_string(t) + " text";
            for (int i = 0; i < 500; ++i) {
                Assertion::exception e(file.c_str(), t, "text");
                if (expected != e.what())
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

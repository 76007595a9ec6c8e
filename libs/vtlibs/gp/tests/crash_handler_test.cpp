#include "vt/gp/CrashHandler.h"

#include "os/core/Alert.h"
#include "vt/gp/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace VT::GP;
namespace fs = std::filesystem;

namespace {

struct FakeBox : os::AlertBackend {
    std::vector<os::AlertRequest> shown;
    bool available() override { return true; }
    int show(const os::AlertRequest& r) override
    {
        shown.push_back(r);
        return os::id::ok;
    }
};

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("crash_handler_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        os::setAlertBackend(&box);
    }
    void TearDown() override
    {
        os::setAlertBackend(nullptr);
        setCrashState(0);
        setCrashSettings({});
        fs::remove_all(dir);
    }
    void arm(std::uint32_t flags, const fs::path& full, const fs::path& small)
    {
        CrashSettings s;
        s.flags = flags;
        s.fullDumpPath = toUtf16(full.string());
        s.smallDumpPath = toUtf16(small.string());
        s.text = u"The program has stopped.";
        s.caption = u"Crash";
        setCrashSettings(s);
        setCrashState(1);
    }
    fs::path dir;
    FakeBox box;
    ExceptionRecord record{0xC0000005u, reinterpret_cast<void*>(0x1234)};
    ExceptionPointers pointers{&record, nullptr};
};

TEST_F(CrashHandlerTest, NotArmedEveryExceptionPassesUnchanged)
{
    CrashSettings s;
    s.flags = crashFullDump | crashSmallDump;
    s.fullDumpPath = toUtf16((dir / "full").string());
    s.smallDumpPath = toUtf16((dir / "small").string());
    setCrashSettings(s);
    EXPECT_EQ(crashHandler(&pointers), continueSearch);
    EXPECT_EQ(crashHandler(nullptr), continueSearch);
    EXPECT_EQ(crashState(), 0);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(CrashHandlerTest, ArmedRunsOnceWritingBothDumpsAndTheBox)
{
    arm(crashFullDump | crashSmallDump, dir / "full.dmp", dir / "small.dmp");
    EXPECT_EQ(crashHandler(&pointers), continueSearch);
    EXPECT_EQ(crashState(), 2);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "The program has stopped.");
    EXPECT_EQ(box.shown[0].caption, "Crash");
    EXPECT_EQ(box.shown[0].flags, os::mb::systemModal | os::mb::iconError);
    EXPECT_NE(readFile(dir / "full.dmp").find("exception 0xC0000005"), std::string::npos);
    EXPECT_NE(readFile(dir / "small.dmp").find("exception 0xC0000005"), std::string::npos);

    fs::remove(dir / "full.dmp");
    EXPECT_EQ(crashHandler(&pointers), continueSearch);  // spent: no second report
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "full.dmp"));
}

TEST_F(CrashHandlerTest, InvalidHandleDoesNotSpendTheArming)
{
    arm(0, {}, {});
    ExceptionRecord invalidHandle{invalidHandleCode, nullptr};
    ExceptionPointers p{&invalidHandle, nullptr};
    EXPECT_EQ(crashHandler(&p), continueSearch);
    EXPECT_EQ(crashState(), 1);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(crashHandler(&pointers), continueSearch);
    EXPECT_EQ(crashState(), 2);
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(CrashHandlerTest, FailedFullDumpSkipsTheSmallOne)
{
    arm(crashFullDump | crashSmallDump, dir / "missing" / "full.dmp", dir / "small.dmp");
    crashHandler(&pointers);
    EXPECT_FALSE(fs::exists(dir / "small.dmp"));
    EXPECT_EQ(box.shown.size(), 1u);  // the box still comes

    setCrashState(1);
    arm(crashSmallDump, dir / "missing" / "full.dmp", dir / "small.dmp");
    crashHandler(&pointers);
    EXPECT_TRUE(fs::exists(dir / "small.dmp"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(CrashHandlerTest, DumpKindsAndFailures)
{
    EXPECT_FALSE(writeMiniDump(toUtf16((dir / "k0").string()), 0, &pointers));
    EXPECT_FALSE(writeMiniDump(toUtf16((dir / "k3").string()), 3, &pointers));
    EXPECT_FALSE(fs::exists(dir / "k0"));
    EXPECT_FALSE(fs::exists(dir / "k3"));
    EXPECT_FALSE(writeMiniDump(u"", 1, nullptr));
    EXPECT_FALSE(writeMiniDump(toUtf16((dir / "no" / "such").string()), 1, nullptr));

    ASSERT_TRUE(writeMiniDump(toUtf16((dir / "small").string()), 1, nullptr));
    std::string small = readFile(dir / "small");
    EXPECT_NE(small.find("[mappings]"), std::string::npos);
    EXPECT_EQ(small.find("exception"), std::string::npos);  // none given
    EXPECT_EQ(small.find("[threads]"), std::string::npos);

    ASSERT_TRUE(writeMiniDump(toUtf16((dir / "full").string()), 2, &pointers));
    std::string full = readFile(dir / "full");
    EXPECT_NE(full.find("[status]"), std::string::npos);
    EXPECT_NE(full.find("[threads]"), std::string::npos);
    EXPECT_NE(full.find("exception 0xC0000005"), std::string::npos);
}

}  // namespace

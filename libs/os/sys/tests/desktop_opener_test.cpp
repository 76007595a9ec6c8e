#include "os/sys/DesktopOpener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace os::sys {
namespace {

namespace fs = std::filesystem;

// A folder holding a stand-in opener, put first on PATH for the test.
class DesktopOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vt-opener-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }
    void standIn(const std::string& body)
    {
        const fs::path script = fs::path(dir) / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n" << body;
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    }
    std::string waitForFile(const fs::path& file)
    {
        for (int i = 0; i < 500 && !fs::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir;
    std::string savedPath;
};

TEST_F(DesktopOpener, HandsTheTargetOverAsOneArgumentWithoutWaitingForTheOpener)
{
    // The opener keeps running (as a browser would); its argument is written only after a pause.
    standIn("sleep 2\nprintf '%s|%s' \"$#\" \"$1\" > \"" + dir + "/seen.tmp\"\nmv \"" + dir +
            "/seen.tmp\" \"" + dir + "/seen\"\n");
    const std::string target = "https://example.invalid/a b?x=1&y='2';$(touch " + dir + "/pwned)";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(openWithDesktop(target));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(waitForFile(fs::path(dir) / "seen"), "1|" + target);
    EXPECT_FALSE(fs::exists(fs::path(dir) / "pwned"));
}

TEST_F(DesktopOpener, FailsWhenThereIsNoOpener)
{
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_FALSE(openWithDesktop("https://example.invalid/"));
}

}  // namespace
}  // namespace os::sys

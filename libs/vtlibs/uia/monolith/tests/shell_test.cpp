#include "vt/uia/Shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(OpenWithShell, ANullTextIsRefusedAndATextReachesTheDesktopsOpener)
{
    std::string tmpl = (fs::temp_directory_path() / "vt-shell-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    const fs::path opener = dir / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.seen\"\n";
    ::chmod(opener.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);

    EXPECT_FALSE(VT::UIA::openWithShell(nullptr));
    EXPECT_FALSE(fs::exists(dir / "xdg-open.seen"));
    EXPECT_TRUE(VT::UIA::openWithShell("https://example.invalid/knowledge/"));
    for (int i = 0; i < 500 && !fs::exists(dir / "xdg-open.seen"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream seen(dir / "xdg-open.seen");
    std::string text;
    std::getline(seen, text);
    EXPECT_EQ(text, "https://example.invalid/knowledge/");

    ::setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(dir);
}

}  // namespace

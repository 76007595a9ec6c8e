#include "vt/gp/TextShortener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace VT::GP {
namespace {

// Its own program: the known-folder table is built once per process, on the first use of the
// known-folder modes, so HOME must be set before anything else shortens a path.
TEST(ShortenKnownFolders, TheHomeFolderBecomesItsName)
{
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "vt-short-XXXXXX").string();
    const std::string base = ::mkdtemp(tmpl.data());
    const std::string home = base + "/Jane Doe";
    fs::create_directory(home);
    ::setenv("HOME", home.c_str(), 1);

    // 10 pixels a byte: every text here is ASCII but the ellipsis, which is measured as 3 bytes.
    TextShortener::Measure measure = [](const char* t) {
        return static_cast<std::int32_t>(std::strlen(t) * 10);
    };
    TextShortener::Fit fit = [](const char* t, std::int32_t w) {
        return std::min(std::strlen(t), static_cast<std::size_t>(std::max(w, 0) / 10));
    };
    TextShortener s;
    s.setEllipsis("...");
    s.setMode(TextShortener::pathKnownFolders);
    EXPECT_EQ(s.shorten(home, measure, fit, 100), "[Jane Doe]");
    EXPECT_EQ(s.shorten(home + "/x", measure, fit, 100), "/.../x");  // only the whole text is replaced
    s.setMode(TextShortener::pathBoth);
    EXPECT_EQ(s.shorten(home, measure, fit, 100), "[Jane Doe]");
    s.setMode(TextShortener::path);
    EXPECT_EQ(s.shorten(home, measure, fit, 100), "...ane Doe");

    fs::remove_all(base);
}

}  // namespace
}  // namespace VT::GP

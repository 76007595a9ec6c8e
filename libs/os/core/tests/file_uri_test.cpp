#include "os/core/FileUri.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

namespace {

TEST(FileUri, EncodesEveryByteThatIsNoPathCharacter)
{
    EXPECT_EQ(os::fileUriFromPath("/home/a/take 1.wav"), "file:///home/a/take%201.wav");
    EXPECT_EQ(os::fileUriFromPath("/t/%#?"), "file:///t/%25%23%3F");
    EXPECT_EQ(os::fileUriFromPath("/t/Grüße"), "file:///t/Gr%C3%BC%C3%9Fe");
    EXPECT_EQ(os::fileUriFromPath("/t/a-b_c.d~e!$&'()*+,;=:@"), "file:///t/a-b_c.d~e!$&'()*+,;=:@");
    EXPECT_EQ(os::fileUriFromPath("relative/a"), "");
    EXPECT_EQ(os::fileUriFromPath(""), "");
    EXPECT_EQ(os::fileUriFromPath(std::string_view("/a\0b", 4)), "");
}

TEST(FileUri, PathsSurviveTheRoundTrip)
{
    for (const std::string path : {"/", "/a b/c%d", "/x/\xE2\x82\xAC\x01\x7F\xFF", "/q?/r#/s\\t"}) {
        const auto back = os::pathFromFileUri(os::fileUriFromPath(path));
        ASSERT_TRUE(back) << path;
        EXPECT_EQ(*back, path);
    }
}

TEST(FileUri, LocalHostsOnly)
{
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string own = host;

    struct Case {
        std::string uri;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///tmp/a", "/tmp/a"},
        {"FILE:///tmp/a", "/tmp/a"},
        {"file:/tmp/a", "/tmp/a"},
        {"file://localhost/tmp/a", "/tmp/a"},
        {"file://LocalHost/tmp/a", "/tmp/a"},
        {"file://" + own + "/tmp/a", "/tmp/a"},
        {"file:///tmp/a%20b?q=1#frag", "/tmp/a b"},
        {"file://elsewhere.example/tmp/a", std::nullopt},
        {"file://localhost", std::nullopt},
        {"http://localhost/tmp/a", std::nullopt},
        {"file:tmp/a", std::nullopt},
        {"file:", std::nullopt},
        {"", std::nullopt},
        {"file:///tmp/%", std::nullopt},
        {"file:///tmp/%4", std::nullopt},
        {"file:///tmp/%zz", std::nullopt},
        {"file:///tmp/%00x", std::nullopt},
        {"file:///tmp/a%2Fb", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::pathFromFileUri(c.uri), c.path) << c.uri;
}

TEST(UriList, LinesCommentsAndBlanks)
{
    EXPECT_EQ(os::parseUriList("# made by hand\r\nfile:///a\r\n\r\n  file:///b c \t\r\nfile:///d"),
              (std::vector<std::string>{"file:///a", "file:///b c", "file:///d"}));
    EXPECT_EQ(os::parseUriList("file:///a\nfile:///b\n"),
              (std::vector<std::string>{"file:///a", "file:///b"}));
    EXPECT_TRUE(os::parseUriList("").empty());
    EXPECT_TRUE(os::parseUriList("\r\n#only a comment\r\n").empty());
    EXPECT_EQ(os::makeUriList({"file:///a", "file:///b"}), "file:///a\r\nfile:///b\r\n");
    EXPECT_EQ(os::parseUriList(os::makeUriList({"file:///x"})), (std::vector<std::string>{"file:///x"}));
}

}  // namespace

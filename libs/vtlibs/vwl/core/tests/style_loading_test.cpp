// Loading stylesheets: encodings, imports (in place, once per load, cycles and depth), constants across
// files, error reports with file and line, and the bounds that keep a hostile stylesheet harmless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/StyleFixtures.h"
#include "vt/vwl/StyleParser2.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL::Test {
namespace {

TEST(StyleLoading, EncodingIsToldByTheByteOrderMark)
{
    using E = StyleParser2;
    const struct {
        std::string bytes;
        StyleParser2::eEncoding encoding;
    } cases[] = {
        {"a { }", E::encodingPlain},
        {"\xEF\xBB\xBF"
         "a{}",
         E::encodingUtf8},
        {std::string("\xFE\xFF\0a", 4), E::encodingUtf16BigEndian},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         E::encodingUtf16LittleEndian},
        {std::string("\xFF\xFE\0\0", 4), E::encodingUtf32LittleEndian},
        {std::string("\0\0\xFE\xFF", 4), E::encodingUtf32BigEndian},
        {"\xEF\xBB\xBF", E::encodingPlain},  // shorter than 4 bytes: never a mark
        {"\xFF\xFE", E::encodingPlain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleParser2::detectEncoding(c.bytes), c.encoding) << testing::PrintToString(c.bytes);
}

TEST(StyleLoading, Utf8WithMarkParsesLikePlainTextAndUtf16IsRefused)
{
    {
        ErrorLog log;
        StyleParser2 parser;
        EXPECT_TRUE(parser.processBuffer("\xEF\xBB\xBF"
                                         "a { x: 1 }",
                                         "s.txt"));
        EXPECT_EQ(describe(parser.styleBlocks()), "0: a { x: int 1; }\n");
        EXPECT_EQ(log.joined(), "");
    }
    for (const std::string& bytes :
         {std::string("\xFF\xFE"
                      "a\0{\0}\0",
                      8),
          std::string("\xFE\xFF\0a\0{\0}", 8), std::string("\0\0\xFE\xFF\0\0\0a", 8)}) {
        ErrorLog log;
        StyleParser2 parser;
        EXPECT_FALSE(parser.processBuffer(bytes, "s.txt"));
        EXPECT_TRUE(parser.styleBlocks().empty());
        EXPECT_EQ(log.joined(), "Stylesheet error: :0 - Unsupported buffer encoding\n");
    }
}

TEST(StyleLoading, AFailedLoadKeepsThePreviousRulesAndAnEmptyTextHasNone)
{
    StyleSheet sheet(nullptr);
    ASSERT_TRUE(sheet.loadString("a { x: 1 }"));
    ASSERT_NE(sheet.ruleList(vt::symbol("x")), nullptr);
    {
        ErrorLog log;
        StyleParser2 parser(&sheet);
        EXPECT_FALSE(parser.processBuffer(std::string("\xFF\xFE"
                                                      "b\0{\0}\0",
                                                      8),
                                          "s.txt") &&
                     sheet.compile(parser));
    }
    EXPECT_NE(sheet.ruleList(vt::symbol("x")), nullptr);
    EXPECT_TRUE(sheet.loadString(""));
    EXPECT_EQ(sheet.ruleList(vt::symbol("x")), nullptr);
    EXPECT_EQ(sheet.ruleEntryCount(), 0u);
}

struct Loaded {
    bool ok;
    std::string blocks;
    std::string errors;
    std::vector<std::string> opened;
};

Loaded load(MemorySource& source, const std::string& top)
{
    ErrorLog log;
    StyleParser2 parser(nullptr, &source);
    parser.setTopLevelName(top);
    MemoryStream stream(source.files.at(top));
    const bool ok = parser.processStream(stream, top);
    return {ok, describe(parser.styleBlocks()), log.joined(), source.opened};
}

TEST(StyleLoading, AnImportTakesEffectWhereItStands)
{
    MemorySource source;
    source.files["main.txt"] = "a { x: 1 }\n@import url(\"b.txt\");\nc { x: $fromB }\n";
    source.files["b.txt"] = "@define $fromB 7;\nb { x: 2 }\n";
    const Loaded l = load(source, "main.txt");
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.blocks, "0: a { x: int 1; }\n2: b { x: int 2; }\n3: c { x: int 7; }\n");
    EXPECT_EQ(l.errors, "");
}

TEST(StyleLoading, ErrorsInsideAnImportNameTheImportedFile)
{
    MemorySource source;
    source.files["main.txt"] = "\n@import url('sub\\b.txt');\n@import url('missing.txt');\nc { x: $late }\n"
                               "@define $late 1;";
    source.files["sub/b.txt"] = "b { x: 2 }\n} \n";
    const Loaded l = load(source, "main.txt");
    EXPECT_EQ(l.blocks, "0: b { x: int 2; }\n4: c { x: int 0; }\n");
    EXPECT_EQ(
        l.errors,
        "Stylesheet error: sub/b.txt:2 - PARSER ERROR at line 2: Expecting statement, whitespace or eoi\n"
        "Stylesheet error: :3 - PARSER ERROR at line 3: Failed to import stylesheet missing.txt\n"
        "Stylesheet error: :4 - PARSER ERROR at line 4: use of undefined constant late\n");
}

TEST(StyleLoading, AFileIsReadOncePerLoadHoweverItsNameIsSpelt)
{
    MemorySource source;
    source.files["main.txt"] = "@import url('a.txt');\n@import url('b.txt');\n@import url('./c.txt');\n";
    source.files["a.txt"] = "@import url('c.txt');\na { x: 1 }\n";
    source.files["b.txt"] = "@import url('sub/../c.txt');\nb { x: 2 }\n";
    source.files["c.txt"] = "c { x: 3 }\n";
    const Loaded l = load(source, "main.txt");
    EXPECT_EQ(l.blocks, "0: c { x: int 3; }\n2: a { x: int 1; }\n2: b { x: int 2; }\n");
    EXPECT_EQ(l.errors,
              "Stylesheet error: b.txt:1 - PARSER ERROR at line 1: recursive import of stylesheet "
              "sub/../c.txt\n"
              "Stylesheet error: :3 - PARSER ERROR at line 3: recursive import of stylesheet ./c.txt\n");
    EXPECT_EQ(l.opened, (std::vector<std::string>{"a.txt", "c.txt", "b.txt"}));
}

TEST(StyleLoading, CyclesEndAtTheFirstRepeatedFile)
{
    MemorySource source;
    source.files["main.txt"] = "@import url('main.txt');\n@import url('a.txt');\nm { x: 1 }";
    source.files["a.txt"] = "@import url('b.txt');\na { x: 2 }";
    source.files["b.txt"] = "@import url('./a.txt');\n@import url('main.txt');\nb { x: 3 }";
    const Loaded l = load(source, "main.txt");
    EXPECT_EQ(l.blocks, "3: b { x: int 3; }\n2: a { x: int 2; }\n3: m { x: int 1; }\n");
    EXPECT_EQ(
        l.errors,
        "Stylesheet error: :1 - PARSER ERROR at line 1: recursive import of stylesheet main.txt\n"
        "Stylesheet error: b.txt:1 - PARSER ERROR at line 1: recursive import of stylesheet ./a.txt\n"
        "Stylesheet error: b.txt:2 - PARSER ERROR at line 2: recursive import of stylesheet main.txt\n");
}

TEST(StyleLoading, AFailedImportMayBeTriedAgain)
{
    MemorySource source;
    source.files["main.txt"] = "@import url('u.txt');\n@import url('u.txt');\n";
    source.files["u.txt"] = std::string("\xFF\xFE"
                                        "a\0",
                                        4);
    const Loaded l = load(source, "main.txt");
    EXPECT_EQ(l.opened, (std::vector<std::string>{"u.txt", "u.txt"}));
    EXPECT_EQ(l.errors, "Stylesheet error: u.txt:0 - Unsupported buffer encoding\n"
                        "Stylesheet error: :1 - PARSER ERROR at line 1: Failed to import stylesheet u.txt\n"
                        "Stylesheet error: u.txt:0 - Unsupported buffer encoding\n"
                        "Stylesheet error: :2 - PARSER ERROR at line 2: Failed to import stylesheet u.txt\n");
}

TEST(StyleLoading, ImportsNestAtMostTheirDepthLimit)
{
    MemorySource source;
    const int files = StyleParser2::maxImportDepth + 4;
    for (int i = 0; i < files; ++i)
        source.files["f" + std::to_string(i) + ".txt"] =
            "@import url('f" + std::to_string(i + 1) + ".txt');\nb" + std::to_string(i) + " { x: 1 }\n";
    const Loaded l = load(source, "f0.txt");
    const int deepest = StyleParser2::maxImportDepth;
    EXPECT_EQ(l.opened.size(), static_cast<std::size_t>(deepest));
    EXPECT_EQ(l.errors,
              "Stylesheet error: f" + std::to_string(deepest) + ".txt:1 - PARSER ERROR at line 1: " +
                  "stylesheet imports nested more than 16 deep: f" + std::to_string(deepest + 1) + ".txt\n");
    EXPECT_NE(l.blocks.find("b0 "), std::string::npos);
    EXPECT_NE(l.blocks.find("b" + std::to_string(deepest) + " "), std::string::npos);
}

TEST(StyleLoading, FilesImportRelativeToTheirOwnFolder)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt_vwl_style_loading";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("main.txt", "@import url('sub/b.txt');\n@import url('./sub//b.txt');\nm { x: 1 }\n");
    write("sub/b.txt", "@import url('../sub/b.txt');\n@import url('c.txt');\nb { x: 2 }\n");
    write("sub/c.txt", "c { x: 3 }\n");

    ErrorLog log;
    StyleParser2 parser;
    EXPECT_TRUE(parser.processFile(GP::Path((dir / "main.txt").string())));
    EXPECT_EQ(describe(parser.styleBlocks()), "0: c { x: int 3; }\n3: b { x: int 2; }\n3: m { x: int 1; }\n");
    const std::string main = (dir / "main.txt").string();
    const std::string b = (dir / "sub/b.txt").string();
    EXPECT_EQ(log.joined(), "Stylesheet error: " + b +
                                ":1 - PARSER ERROR at line 1: recursive import of stylesheet ../sub/b.txt\n"
                                "Stylesheet error: " +
                                main +
                                ":2 - PARSER ERROR at line 2: recursive import of stylesheet ./sub//b.txt\n");
    std::filesystem::remove_all(dir);
}

TEST(StyleLoading, TextBeyondTheLoadBudgetIsRefusedUnread)
{
    ErrorLog log;
    StyleParser2 parser;
    EXPECT_FALSE(parser.processString(std::string(StyleParser2::maxLoadBytes + 1, ' ')));
    EXPECT_EQ(log.joined(),
              "Stylesheet error: :0 - Stylesheet too large: more than 4194304 bytes of stylesheet "
              "text in one load\n");

    MemorySource source;
    source.files["main.txt"] = "@import url('big.txt');\na { x: 1 }\n";
    source.files["big.txt"] = std::string(StyleParser2::maxLoadBytes - 10, '\n');
    const Loaded l = load(source, "main.txt");
    EXPECT_EQ(l.blocks, "2: a { x: int 1; }\n");
    EXPECT_NE(l.errors.find("big.txt:0 - Stylesheet too large"), std::string::npos) << l.errors;
}

TEST(StyleLoading, ALoadIsGivenUpAfterTooManyErrors)
{
    std::string text = "a { x: 1 }\n";
    for (int i = 0; i < 5000; ++i)
        text += "}\n";
    ErrorLog log;
    StyleSheet sheet(nullptr);
    ASSERT_TRUE(sheet.loadString("keep { x: 1 }"));
    EXPECT_FALSE(sheet.loadString(text));
    ASSERT_EQ(log.messages().size(), static_cast<std::size_t>(StyleParser2::maxErrors) + 1);
    EXPECT_EQ(log.messages().back(), "Stylesheet error: :1001 - more than 1000 errors, loading given up");
    EXPECT_NE(sheet.ruleList(vt::symbol("x")), nullptr);
}

TEST(StyleLoading, AStylesheetOfTooManyRulesIsRefusedWhole)
{
    // 2000 selectors x 600 declarations: a small text that would make 1.2 million rules.
    std::string text = "keep { y: 1 }\n";
    for (int i = 0; i < 2000; ++i)
        text += "a,";
    text += "a {";
    for (int i = 0; i < 600; ++i)
        text += "x:1;";
    text += "}";
    StyleSheet sheet(nullptr);
    ASSERT_TRUE(sheet.loadString("old { z: 1 }"));
    ErrorLog log;
    EXPECT_FALSE(sheet.loadString(text));
    EXPECT_EQ(log.joined(), "Stylesheet error: :2 - more than 1000000 rules, stylesheet not loaded\n");
    EXPECT_NE(sheet.ruleList(vt::symbol("z")), nullptr);
}

}  // namespace
}  // namespace VT::VWL::Test

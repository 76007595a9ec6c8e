// The stylesheet language: what each construct reads as, the parser's own quirks the language keeps,
// each error with its word and line, and where the parser goes on after it.
#include <gtest/gtest.h>

#include <cmath>

#include "support/StyleFixtures.h"
#include "vt/vwl/StyleParser2.h"

namespace VT::VWL::Test {
namespace {

struct Parsed {
    bool ok;
    std::string blocks;
    std::string errors;
};

Parsed parse(const std::string& text)
{
    ErrorLog log;
    StyleParser2 parser;
    const bool ok = parser.processString(text);
    return {ok, describe(parser.styleBlocks()), log.joined()};
}

std::string error(int line, const std::string& message)
{
    return "Stylesheet error: :" + std::to_string(line) + " - PARSER ERROR at line " + std::to_string(line) +
           ": " + message + "\n";
}

struct Case {
    const char* what;
    const char* text;
    const char* blocks;
    std::string errors;
};

void check(const Case& c)
{
    SCOPED_TRACE(c.what);
    const Parsed p = parse(c.text);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.blocks, c.blocks);
    EXPECT_EQ(p.errors, c.errors);
}

TEST(StyleLanguage, SelectorsReadAsCompoundsRelationsAndConditions)
{
    const Case cases[] = {
        {"selector list over a line end, comment before the brace", "Label,\n  Button /* both */ { x: 1 }",
         "0: Label, Button { x: int 1; }\n", ""},
        {"direct child and descendant", "tree<Bar>.Design::Bar#widgets Button:selected:over { x: 1 }",
         "0: tree<Bar>.Design::Bar#widgets Button:selected:over { x: int 1; }\n", ""},
        {"blanks and comments around the child relation", "Bar /*c*/ ::\n Button { x: 1 }",
         "0: Bar::Button { x: int 1; }\n", ""},
        {"a negated state", "Button:!enabled:down { x: 1 }", "0: Button:!enabled:down { x: int 1; }\n", ""},
        {"an unknown state is dropped, the selector kept", "Button:hot { x: 1 }", "0: Button { x: int 1; }\n",
         ""},
        {"type argument written with blanks", "tree< Bar > { x: 1 }", "0: tree<Bar> { x: int 1; }\n", ""},
        {"attribute conditions, blank before the bracket", "Bar[ step=S3  ][a^=b][a$=c][a*=d][a!=e] { x: 1 }",
         "0: Bar[step=S3][a^=b][a$=c][a*=d][a!=e] { x: int 1; }\n", ""},
        {"a later condition of the same name and code replaces the earlier", "Bar[a=x][a^=p][a=y] { x: 1 }",
         "0: Bar[a=y][a^=p] { x: int 1; }\n", ""},
        {"the universal type with a class", "*.Main { x: 1 }", "0: *.Main { x: int 1; }\n", ""},
        {"the universal type alone", "* { x: 1 }", "0: * { x: int 1; }\n", ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(StyleLanguage, ValuesReadWithTheirKindAndUnit)
{
    const Case cases[] = {
        {"integers before ; and }, with and without unit",
         "a { w: 628px; s: 7 } b { p: 50 %; n: -3; q: +4 /* c */ ; }",
         "0: a { w: int 628 px; s: int 7; }\n0: b { p: int 50 %; n: int -3; q: int 4; }\n", ""},
        {"reals", "a { a: 1.5; b: 5.; c: .5px; d: 1e3; e: -2.5e-1 }",
         "0: a { a: float 1.5; b: float 5; c: float 0.5 px; d: float 1000; e: float -0.25; }\n", ""},
        {"truth values, identifiers and urls",
         "a { t: true; f: false; s: left; u: url( 'x.png' ); v: URL (\"a b.png\"); fam: Arial }",
         "0: a { t: bool true; f: bool false; s: string left; u: url x.png; v: url a b.png; fam: string "
         "Arial; }\n",
         ""},
        {"colours",
         "a { a: rgb(255, 0, 16); b: RGBA (1,2,3,4); c: #FF0000; d: #80FF0000; e: #fff; f: rgb(256,1,2) }",
         "0: a { a: color ffff0010; b: color 04010203; c: color ffff0000; d: color ffff0000; e: color "
         "ff000fff; "
         "f: color ff000102; }\n",
         ""},
    };
    for (const Case& c : cases)
        check(c);
}

// Details that come from how the parser reads numbers and keywords; stylesheets rely on them.
TEST(StyleLanguage, ParserQuirksAreKept)
{
    const Case cases[] = {
        {"an integer too large is a real", "a { n: 99999999999; }", "0: a { n: float 100000000000; }\n", ""},
        {"a number followed by more is a real", "a { n: 12 13; }", "0: a { n: int 0; }\n",
         error(1, "Expecting } or ;")},
        {"inf and nan in any case are reals", "a { a: inf; b: INFINITY; c: NaN }",
         "0: a { a: float inf; b: float inf; c: float nan; }\n", ""},
        {"an identifier that starts like inf is read as inf and fails", "a { x: information; y: 1 }",
         "0: a { x: int 0; }\n", error(1, "Expecting } or ;")},
        {"a word that starts with true is true, then fails", "a { x: trueish }", "0: a { x: int 0; }\n",
         error(1, "Expecting } or ;")},
        {"a word that starts with url or rgb needs its parenthesis", "a { x: urgent; y: rgbish }",
         "0: a { x: string urgent; y: int 0; }\n", error(1, "Expecting (")},
        {"units are lower case only", "a { w: 10PX; }", "0: a { w: int 0; }\n", error(1, "Expecting } or ;")},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(StyleLanguage, ErrorsNameWhatWasExpectedAtTheirLine)
{
    const Case cases[] = {
        {"class after the identifier", "\nButton#id.cls { x: 1 }\nLabel { y: 2 }", "3: Label { y: int 2; }\n",
         error(2, "Expecting selector relation operator or {")},
        {"quoted attribute value", "Bar[a=\"x\"] { x: 1 }", "0: Bar { x: int 1; }\n",
         error(1, "Expecting Identifier")},
        {"numeric attribute value", "Bar[\na=1] { x: 1 }", "2: Bar { x: int 1; }\n",
         error(2, "Expecting Identifier")},
        {"attribute without a name", "Bar[=x] { x: 1 }", "0: Bar { x: int 1; }\n",
         error(1, "Expecting attribute declaration")},
        {"attribute without operator", "Bar[a x] { x: 1 }", "0: Bar { x: int 1; }\n",
         error(1, "Expecting unnamed-rule")},
        {"rgb with two components", "a {\n c: rgb(1, 2); d: 1 }", "0: a { c: color 00000000; d: int 1; }\n",
         error(2, "invalid color declaration")},
        {"a quoted value", "a { f: 'Arial'; g: 1 }", "0: a { f: int 0; }\n", error(1, "Expecting sequence")},
        {"declaration without colon", "a { b 1; c: 2 }", "0: a { b: int 0; }\n", error(1, "Expecting :")},
        {"url without quotes", "a { u: url(x.png); v: 1 }", "0: a { u: int 0; }\n",
         error(1, "Expecting string")},
        {"constant sign without identifier", "a { c: $1 }", "0: a { c: int 0; }\n",
         error(1, "Expecting Identifier")},
        {"hexadecimal colour without digits", "a { c: #xyz }", "0: a { c: int 0; }\n",
         error(1, "Expecting unsigned-integer")},
        {"hexadecimal colour beyond 32 bits", "a { c: #123456789 }", "0: a { c: int 0; }\n",
         error(1, "Expecting unsigned-integer")},
        {"type argument without identifier", "tree<1> { x: 1 }\nBar { y: 2 }", "",
         error(1, "Expecting Identifier") + error(2, "Expecting selector relation operator or {")},
        {"state without name", "Button: { x: 1 }\nLabel { y: 2 }", "",
         error(1, "Expecting Identifier") + error(2, "Expecting selector relation operator or {")},
        {"stray closing brace", "}\na { x: 1 }", "2: a { x: int 1; }\n",
         error(1, "Expecting statement, whitespace or eoi")},
        {"a block that never closes", "a { x: 1;\n", "", error(2, "Expecting } or ;")},
        {"define without semicolon", "@define $c 1\na { x: 1 }\nb { y: 2 }", "3: b { y: int 2; }\n",
         error(2, "Expecting ;")},
        {"define without blank", "@define$c 1;\nb { y: 2 }", "2: b { y: int 2; }\n",
         error(1, "Expecting WS")},
        {"define without constant name", "@define c 1;\nb { y: 2 }", "2: b { y: int 2; }\n",
         error(1, "Expecting unnamed-rule")},
        {"import without url", "@import 'a.txt';\nb { y: 2 }", "2: b { y: int 2; }\n",
         error(1, "Expecting URL")},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(StyleLanguage, LinesCountEveryKindOfLineEnd)
{
    // Each of these puts the error on line 4 and the next block on line 5.
    const char* const texts[] = {
        "a { x: 1 }\n// c\n/* one\n */ } b { y: 2 }\nc { z: 3 }",
        "a { x: 1 }\r\n// c\r\n/* one\r\n */ } b { y: 2 }\r\nc { z: 3 }",
        "a { x: 1 }\r// c\r/* one\r */ } b { y: 2 }\rc { z: 3 }",
        "a { x: 1 }\n\r// c\r\n/* one */ } b { y: 2 }\nc { z: 3 }",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const Parsed p = parse(text);
        EXPECT_EQ(p.blocks, "0: a { x: int 1; }\n5: c { z: int 3; }\n");
        EXPECT_EQ(p.errors, error(4, "Expecting statement, whitespace or eoi"));
    }
}

TEST(StyleLanguage, BlockLineIsItsFirstLineUnlessItSharesOneWithThePreviousBlock)
{
    const Parsed p = parse("a { x: 1 }\n\nb { y: 2 } c { z: 3 }\n@define $k 1;\n\n  d,\ne { w: 4 }");
    EXPECT_EQ(p.blocks,
              "0: a { x: int 1; }\n3: b { y: int 2; }\n0: c { z: int 3; }\n6: d, e { w: int 4; }\n");
    EXPECT_EQ(p.errors, "");

    // A block that is dropped (empty) hands nothing over, so the next one on its line keeps the line.
    const Parsed q = parse("a { x: 1 }\n\nb { } c { y: 2 } d { z: 3 }");
    EXPECT_EQ(q.blocks, "0: a { x: int 1; }\n3: c { y: int 2; }\n0: d { z: int 3; }\n");
}

TEST(StyleLanguage, RecoverySkipsToTheRightPlaceAndKeepsWhatWasRead)
{
    const Case cases[] = {
        {"declaration: the block closes at its brace, earlier declarations kept",
         "a { x: 1; y: url(z); w: 3 }\nb { v: 4 }", "0: a { x: int 1; y: int 0; }\n2: b { v: int 4; }\n",
         error(1, "Expecting string")},
        {"selector: completed compounds form it, the list goes on after the line",
         "Bar Button:1 x, {\n, Label { y: 2 }", "0: Bar, Label { y: int 2; }\n",
         error(1, "Expecting Identifier")},
        {"style: the block is dropped, reading goes on after its brace", "a b > c { x: 1 } d { y: 2 }",
         "0: d { y: int 2; }\n", error(1, "Expecting selector relation operator or {")},
        {"the skip to a brace passes over quoted text", "a { u: url(x.png) w: '}' 'q'; } b { y: 2 }",
         "0: a { u: int 0; }\n0: b { y: int 2; }\n", error(1, "Expecting string")},
        {"the skip passes over comments", "a { u: 1 2 /* } */ // }\n } b { y: 2 }",
         "0: a { u: int 0; }\n0: b { y: int 2; }\n", error(1, "Expecting } or ;")},
        {"a lone quote is an ordinary character to the skip", "a { u: x y ' } b { y: 2 }",
         "0: a { u: int 0; }\n0: b { y: int 2; }\n", error(1, "Expecting } or ;")},
        {"an empty block is dropped without a message", "a { } b { ; } c { x: 1 }", "0: c { x: int 1; }\n",
         ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(StyleLanguage, AnUnterminatedCommentRunsToTheEndAndIsReportedOnce)
{
    const Parsed p = parse("a { x: 1 }\n/* a { y: 2 }\nb { z: 3 }\n");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.blocks, "0: a { x: int 1; }\n");
    EXPECT_EQ(p.errors, error(2, "Expecting */"));
}

TEST(StyleLanguage, ConstantsCopyTheirValueAndUnit)
{
    ErrorLog log;
    StyleParser2 parser;
    ASSERT_TRUE(parser.processString("@define $c rgba( 16, 35, 49, 230 ); // colour\n"
                                     "@define $u url( \"raldo.ttf\" );\n@define $w 10px;\n"
                                     "a { c: $c; u: $u; w: $w; n: $missing }\n@define $w 3;\n"));
    EXPECT_EQ(describe(parser.styleBlocks()),
              "4: a { c: color e6102331; u: url raldo.ttf; w: int 10 px; n: int 0; }\n");
    EXPECT_EQ(log.joined(),
              error(4, "use of undefined constant missing") + error(5, "constant already defined"));
    EXPECT_EQ(describe(parser.constants().at("w")), "int 10 px");
}

TEST(StyleLanguage, RealValuesOfTheQuirksAreTheNumbersTheyName)
{
    StyleParser2 parser;
    ASSERT_TRUE(parser.processString("a { i: inf; n: nan; m: -INF }"));
    const auto& d = parser.styleBlocks().at(0).declarations;
    EXPECT_TRUE(std::isinf(*d.at(0).value.asFloat()) && *d.at(0).value.asFloat() > 0);
    EXPECT_TRUE(std::isnan(*d.at(1).value.asFloat()));
    EXPECT_TRUE(std::isinf(*d.at(2).value.asFloat()) && *d.at(2).value.asFloat() < 0);
}

}  // namespace
}  // namespace VT::VWL::Test

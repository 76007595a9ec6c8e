// The stylesheet language as a Spirit grammar. Whitespace is never skipped implicitly: every rule names
// where it allows it. Line numbers are not counted while parsing (backtracking would count a line end
// twice) but computed from the position whenever one is needed.
#include "StyleGrammar.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/phoenix/bind/bind_member_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/range/iterator_range.hpp>
#include <boost/spirit/include/qi.hpp>
#include <fmt/format.h>

#include "vt/vwl/StyleParser2.h"

namespace VT::VWL::DETAIL {
namespace {

namespace qi = boost::spirit::qi;
namespace ascii = boost::spirit::ascii;
namespace phx = boost::phoenix;

using It = const char*;
using Range = boost::iterator_range<It>;

// The word that an error message names for what the parser expected.
std::string expectedWord(const boost::spirit::info& what)
{
    std::string word = what.tag;
    if (word == "literal-char" || word == "literal-string" || word == "no-case-literal-char" ||
        word == "no-case-literal-string") {
        if (const auto* text = boost::get<boost::spirit::utf8_string>(&what.value))
            word = *text;
    }
    static const std::array<std::pair<const char*, const char*>, 8> shownAs = {{
        {"eoi", "statement, whitespace or eoi"},
        {"{", "selector relation operator or {"},
        {"}", "} or ;"},
        {"symbols", "keyword"},
        {"ConstIdentifier", "const identifier"},
        {"Value", "value declaration"},
        {"Attribute", "attribute declaration"},
        {"QuotedString", "string"},
    }};
    for (const auto& [from, to] : shownAs) {
        if (word == from)
            return to;
    }
    return word;
}

// One compound as the grammar reads it; states are kept only for the subject.
struct Compound {
    enum eRelation { relationNone, relationParent, relationAncestor };
    std::string type;
    vt::symbol styleClass;
    vt::symbol id;
    AttributeConditions attributes;
    StateConditions states = noStateConditions;
    eRelation relation = relationNone;
};

class StyleGrammar : public qi::grammar<It> {
public:
    StyleGrammar(StyleParser2& owner, std::string_view text, const std::string& sourceName);

    // Reports a comment left open, once, after the parse.
    void reportUnterminatedComment();

private:
    using Rule = qi::rule<It>;
    using TextRule = qi::rule<It, std::string()>;
    using Info = boost::spirit::info;

    // Positions and lines.
    void setHere(const Range& r) { m_here = r.begin(); }
    std::int32_t lineAt(It position);
    It scanFor(It from, bool lineEnd, char target) const;
    It pastLineEnd(It from) const;
    void reportParserError(It where, const std::string& message);
    void reportExpectation(It where, const Info& what)
    {
        reportParserError(where, "Expecting " + expectedWord(what));
    }

    // Comments.
    void setCommentStart(const Range& r) { m_commentStart = r.begin(); }
    void noteUnterminatedComment()
    {
        if (m_unterminatedComment == nullptr || m_commentStart < m_unterminatedComment)
            m_unterminatedComment = m_commentStart;
    }

    // Values.
    void setInt(int v) { m_value = PropertyValue::ofInt(v, Property::unitNone); }
    void setFloat(float v) { m_value = PropertyValue::ofFloat(v, Property::unitNone); }
    void setUnit(int unit);
    void setBool(bool v) { m_value = PropertyValue::ofBool(v); }
    void setUrl(const std::string& text) { m_value = PropertyValue::ofString(text, Property::unitUrl); }
    void setString(const std::string& text) { m_value = PropertyValue::ofString(text, Property::unitString); }
    void beginColor() { m_components.clear(); }
    void pushComponent(unsigned v) { m_components.push_back(v); }
    void finishColor(std::size_t count);
    void setHexColor(unsigned v)
    {
        m_value = PropertyValue::ofUnsigned(0xFF000000u + (v & 0xFFFFFFu), Property::unitColor);
    }
    void useConstant(const std::string& name) { m_value = m_owner.lookupConstant(name, lineAt(m_here)); }

    // Statements.
    void importFile(const std::string& name) { m_owner.importStyleSheet(lineAt(m_here), name); }
    void setConstantName(const std::string& name) { m_constantName = name; }
    void defineConstant() { m_owner.defineConstant(lineAt(m_here), m_constantName, m_value); }

    // Declarations.
    void beginDeclaration(const std::string& name);
    void endDeclaration();

    // Selectors.
    void beginCompound() { m_compound = Compound{}; }
    void setAnyType() { m_compound.type.clear(); }
    void setType(const std::string& name) { m_compound.type = name; }
    void appendTypeArgument(const std::string& name) { m_compound.type += "<" + name + ">"; }
    void setClass(const std::string& name) { m_compound.styleClass = vt::symbol(name); }
    void setId(const std::string& name) { m_compound.id = vt::symbol(name); }
    void setAttributeName(const std::string& name) { m_attributeName = name; }
    void setOperator(int rule) { m_attributeRule = rule; }
    void addAttribute(const std::string& value);
    void beginState() { m_negated = false; }
    void negateState() { m_negated = true; }
    void addState(const std::string& name);
    void endCompound();
    void setRelation(bool parent)
    {
        m_relation = parent ? Compound::relationParent : Compound::relationAncestor;
    }
    void beginSelector();
    void endSelector();
    void endStyle();
    void dropBlock();

    // Error recovery: each moves `first` to where the rule goes on.
    void recoverAttribute(It& first, const It& last, const It& where, const Info& what);
    void recoverSelector(It& first, const It& last, const It& where, const Info& what);
    void recoverDeclaration(It& first, const It& last, const It& where, const Info& what);
    void recoverStyle(It& first, const It& last, const It& where, const Info& what);
    void recoverStylesheet(It& first, const It& last, const It& where, const Info& what);

    StyleParser2& m_owner;
    It m_begin;
    It m_end;
    vt::symbol m_source;

    It m_here = nullptr;
    It m_lineCursor;
    std::int32_t m_lineAtCursor = 1;
    It m_commentStart = nullptr;
    It m_unterminatedComment = nullptr;

    PropertyValue m_value;
    std::vector<unsigned> m_components;
    std::string m_constantName;

    std::string m_propertyName;
    bool m_haveName = false;
    std::int32_t m_declarationLine = 0;

    Compound m_compound;
    std::vector<Compound> m_compounds;
    Compound::eRelation m_relation = Compound::relationNone;
    std::string m_attributeName;
    int m_attributeRule = AttibuteSelector::ruleEquals;
    bool m_negated = false;

    std::vector<StyleRule> m_selectors;
    std::vector<StyleDeclaration> m_declarations;
    bool m_blockStarted = false;
    std::int32_t m_blockLine = 0;
    It m_blockAnchor;

    Rule Stylesheet, Statement, ATDeclaration, Import, Constant, constantDefinition;
    Rule Style, Selectors, Selector, SimpleSelector, TypeSelector, typeArgument, StyleSelector,
        ElementSelector;
    Rule AttributeSelector, Attribute, attributeOperator, StateSelector;
    Rule SelectorRelations, parentRelation, ancestorRelation;
    Rule Properties, Declaration, declarationEnd, Property, NumericProperty, number, unit, unitWord;
    Rule BoolProperty, URLProperty, ColorProperty, ConstantProperty, StringProperty;
    Rule Color, rgbaForm, rgbForm, componentList, HexColor, openParen, closeParen;
    Rule WS, lookSpace, blank, lineComment, blockComment, lineEnd, here;
    TextRule Identifier, namePart, ConstIdentifier, QuotedString, URL;
};

StyleGrammar::StyleGrammar(StyleParser2& owner, std::string_view text, const std::string& sourceName)
    : StyleGrammar::base_type(Stylesheet, "Stylesheet"),
      m_owner(owner),
      m_begin(text.data()),
      m_end(text.data() + text.size()),
      m_source(sourceName),
      m_lineCursor(text.data()),
      m_blockAnchor(text.data())
{
    using ascii::alnum;
    using ascii::alpha;
    using qi::char_;
    using qi::eoi;
    using qi::eol;
    using qi::eps;
    using qi::lit;
    using qi::no_case;
    using qi::raw;
    using G = StyleGrammar;
    const auto self = this;

    here = raw[eps][phx::bind(&G::setHere, self, qi::_1)];

    // Lexical elements. eol is a CR LF pair, a lone CR or a lone LF.
    lineEnd = eol;
    blank = lit(' ') | lit('\t');
    lineComment = lit("//") >> *(char_ - eol);
    // A comment left open runs to the end of the text: it is read once, never again from inside.
    blockComment = raw[lit("/*") >> *(char_ - lit("*/"))][phx::bind(&G::setCommentStart, self, qi::_1)] >>
                   (lit("*/") | eoi[phx::bind(&G::noteUnterminatedComment, self)]);
    WS = +(blank | lineComment | blockComment | lineEnd);
    lookSpace = *(blank | lineComment | blockComment | lineEnd);

    Identifier = raw[(alpha | char_('_')) >> *(alnum | char_('_') | char_('-'))];
    namePart = raw[*(alnum | char_('_') | char_('-'))];
    ConstIdentifier = (lit('$') > Identifier) >> here;
    QuotedString = (lit('"') >> raw[*(char_ - '"' - eol)] >> lit('"')) |
                   (lit('\'') >> raw[*(char_ - '\'' - eol)] >> lit('\''));
    openParen = lit('(') >> -WS;
    closeParen = -WS >> lit(')');
    URL = (no_case[lit("url")] > -WS > openParen > QuotedString > closeParen) >> here;

    // Values.
    unitWord = lit("px") | lit('%');
    unit = lit("px")[phx::bind(&G::setUnit, self, 1)] | lit('%')[phx::bind(&G::setUnit, self, 2)];
    number = (qi::int_[phx::bind(&G::setInt, self, qi::_1)] >>
              &(lookSpace >> -unitWord >> lookSpace >> (lit(';') | lit('}')))) |
             qi::float_[phx::bind(&G::setFloat, self, qi::_1)];
    NumericProperty = number >> -WS >> -unit;
    BoolProperty =
        lit("true")[phx::bind(&G::setBool, self, true)] | lit("false")[phx::bind(&G::setBool, self, false)];
    URLProperty = URL[phx::bind(&G::setUrl, self, qi::_1)];
    componentList = (qi::uint_[phx::bind(&G::pushComponent, self, qi::_1)] >> -WS) % (lit(',') >> -WS);
    rgbaForm = (no_case[lit("rgba")][phx::bind(&G::beginColor, self)] > -WS > openParen > componentList >
                closeParen) >>
               here >> eps[phx::bind(&G::finishColor, self, 4)];
    rgbForm = (no_case[lit("rgb")][phx::bind(&G::beginColor, self)] > -WS > openParen > componentList >
               closeParen) >>
              here >> eps[phx::bind(&G::finishColor, self, 3)];
    HexColor = lit('#') > qi::hex[phx::bind(&G::setHexColor, self, qi::_1)];
    Color = rgbaForm | rgbForm | HexColor;
    ColorProperty = Color;
    ConstantProperty = ConstIdentifier[phx::bind(&G::useConstant, self, qi::_1)];
    StringProperty = Identifier[phx::bind(&G::setString, self, qi::_1)];
    Property =
        (NumericProperty | BoolProperty | URLProperty | ColorProperty | ConstantProperty | StringProperty) >>
        here;

    // Declarations.
    // A value must end its declaration, so that a missing semicolon is caught here and the block keeps
    // the declarations before it.
    declarationEnd = &(lit(';') | lit('}'));
    Declaration = ((here >> Identifier[phx::bind(&G::beginDeclaration, self, qi::_1)]) > -WS > lit(':') >
                   -WS > (Property >> -WS) > declarationEnd)[phx::bind(&G::endDeclaration, self)];
    Properties = Declaration % (lit(';') >> -WS);

    // Selectors.
    typeArgument =
        lit('<') > -WS > Identifier[phx::bind(&G::appendTypeArgument, self, qi::_1)] > -WS > lit('>');
    TypeSelector =
        (lit('*')[phx::bind(&G::setAnyType, self)] | Identifier[phx::bind(&G::setType, self, qi::_1)]) >>
        -typeArgument;
    StyleSelector = lit('.') > namePart[phx::bind(&G::setClass, self, qi::_1)];
    ElementSelector = lit('#') > namePart[phx::bind(&G::setId, self, qi::_1)];
    attributeOperator =
        lit('=')[phx::bind(&G::setOperator, self, 2)] | lit("^=")[phx::bind(&G::setOperator, self, 3)] |
        lit("$=")[phx::bind(&G::setOperator, self, 4)] | lit("*=")[phx::bind(&G::setOperator, self, 5)] |
        lit("!=")[phx::bind(&G::setOperator, self, 6)];
    Attribute = Identifier[phx::bind(&G::setAttributeName, self, qi::_1)] > attributeOperator >
                Identifier[phx::bind(&G::addAttribute, self, qi::_1)];
    AttributeSelector = lit('[') > -WS > Attribute > -WS > lit(']');
    StateSelector = (!lit("::") >> lit(':')[phx::bind(&G::beginState, self)]) >
                    -(lit('!')[phx::bind(&G::negateState, self)]) >
                    Identifier[phx::bind(&G::addState, self, qi::_1)];
    SimpleSelector =
        (eps[phx::bind(&G::beginCompound, self)] >> TypeSelector >> -StyleSelector >> -ElementSelector >>
         *AttributeSelector >> *StateSelector >> here)[phx::bind(&G::endCompound, self)];
    parentRelation =
        (&(lookSpace >> lit("::")) >> -WS >> lit("::") >> -WS)[phx::bind(&G::setRelation, self, true)];
    ancestorRelation = (!(lookSpace >> (lit(',') | lit('{'))) >> WS)[phx::bind(&G::setRelation, self, false)];
    SelectorRelations = parentRelation | ancestorRelation;
    Selector = (eps[phx::bind(&G::beginSelector, self)] >> (SimpleSelector % SelectorRelations) >>
                -WS)[phx::bind(&G::endSelector, self)];
    Selectors = Selector % (lit(',') >> -WS);

    // Statements.
    Style = (Selectors > -WS > lit('{') > -WS > -Properties > -lit(';') > -WS > lit('}')) >> here >>
            eps[phx::bind(&G::endStyle, self)];
    Import = lit("@import") > WS > URL[phx::bind(&G::importFile, self, qi::_1)];
    constantDefinition = ConstIdentifier[phx::bind(&G::setConstantName, self, qi::_1)] > WS >
                         Property[phx::bind(&G::defineConstant, self)];
    Constant = lit("@define") > WS > constantDefinition;
    ATDeclaration = (Import | Constant) > -WS > lit(';');
    Statement = Style | ATDeclaration;
    Stylesheet = *(Statement | WS) > eoi;

    Stylesheet.name("Stylesheet");
    Statement.name("Statement");
    ATDeclaration.name("ATDeclaration");
    Import.name("Import");
    Constant.name("Constant");
    Style.name("Style");
    Selectors.name("Selectors");
    Selector.name("Selector");
    SimpleSelector.name("SimpleSelector");
    TypeSelector.name("TypeSelector");
    StyleSelector.name("StyleSelector");
    ElementSelector.name("ElementSelector");
    AttributeSelector.name("AttributeSelector");
    Attribute.name("Attribute");
    StateSelector.name("StateSelector");
    SelectorRelations.name("SelectorRelations");
    Properties.name("Properties");
    Declaration.name("Declaration");
    declarationEnd.name("}");
    Property.name("Property");
    NumericProperty.name("NumericProperty");
    BoolProperty.name("BoolProperty");
    URLProperty.name("URLProperty");
    ColorProperty.name("ColorProperty");
    ConstantProperty.name("ConstantProperty");
    StringProperty.name("StringProperty");
    URL.name("URL");
    Color.name("Color");
    HexColor.name("HexColor");
    openParen.name("(");
    closeParen.name(")");
    WS.name("WS");
    Identifier.name("Identifier");
    ConstIdentifier.name("ConstIdentifier");
    QuotedString.name("QuotedString");

    qi::on_error<qi::accept>(AttributeSelector,
                             phx::bind(&G::recoverAttribute, self, qi::_1, qi::_2, qi::_3, qi::_4));
    qi::on_error<qi::accept>(Selector, phx::bind(&G::recoverSelector, self, qi::_1, qi::_2, qi::_3, qi::_4));
    qi::on_error<qi::accept>(Declaration,
                             phx::bind(&G::recoverDeclaration, self, qi::_1, qi::_2, qi::_3, qi::_4));
    qi::on_error<qi::retry>(Style, phx::bind(&G::recoverStyle, self, qi::_1, qi::_2, qi::_3, qi::_4));
    qi::on_error<qi::retry>(Stylesheet,
                            phx::bind(&G::recoverStylesheet, self, qi::_1, qi::_2, qi::_3, qi::_4));
}

// Line of a position: 1 + the line ends before it, a CR LF pair counting once. The cursor makes the
// usual forward walk linear.
std::int32_t StyleGrammar::lineAt(It position)
{
    auto endsIn = [this](It from, It to) {
        std::int32_t n = 0;
        for (It p = from; p < to; ++p) {
            if (*p == '\n' || (*p == '\r' && (p + 1 == m_end || p[1] != '\n')))
                ++n;
        }
        return n;
    };
    if (position >= m_lineCursor)
        m_lineAtCursor += endsIn(m_lineCursor, position);
    else
        m_lineAtCursor -= endsIn(position, m_lineCursor);
    m_lineCursor = position;
    return m_lineAtCursor;
}

// The first `target` (or line end) at or after `from` outside comments and quoted texts; the end of the
// text when there is none. A quote without its partner on the same line is an ordinary character.
It StyleGrammar::scanFor(It from, bool lineEnd, char target) const
{
    It p = from;
    while (p < m_end) {
        const char c = *p;
        if (c == '/' && p + 1 < m_end && p[1] == '/') {
            p += 2;
            while (p < m_end && *p != '\n' && *p != '\r')
                ++p;
            continue;
        }
        if (c == '/' && p + 1 < m_end && p[1] == '*') {
            p += 2;
            while (p < m_end && !(*p == '*' && p + 1 < m_end && p[1] == '/'))
                ++p;
            p = p < m_end ? p + 2 : m_end;
            continue;
        }
        if (c == '"' || c == '\'') {
            It q = p + 1;
            while (q < m_end && *q != c && *q != '\n' && *q != '\r')
                ++q;
            if (q < m_end && *q == c) {
                p = q + 1;
                continue;
            }
        }
        if (lineEnd ? (c == '\n' || c == '\r') : c == target)
            return p;
        ++p;
    }
    return m_end;
}

It StyleGrammar::pastLineEnd(It from) const
{
    It p = scanFor(from, true, 0);
    if (p < m_end)
        p += (*p == '\r' && p + 1 < m_end && p[1] == '\n') ? 2 : 1;
    return p;
}

void StyleGrammar::reportParserError(It where, const std::string& message)
{
    const std::int32_t line = lineAt(where);
    m_owner.reportError(m_owner.currentPathText(), line,
                        fmt::format("PARSER ERROR at line {}: {}", line, message));
}

void StyleGrammar::reportUnterminatedComment()
{
    if (m_unterminatedComment != nullptr)
        reportParserError(m_unterminatedComment, "Expecting */");
}

void StyleGrammar::setUnit(int unit)
{
    m_value = PropertyValue(m_value.content(), static_cast<Property::eUnit>(unit));
}

void StyleGrammar::finishColor(std::size_t count)
{
    if (m_components.size() != count) {
        reportParserError(m_here, "invalid color declaration");
        m_value = PropertyValue::ofUnsigned(0, Property::unitColor);
        return;
    }
    const std::uint32_t alpha = count == 4 ? (m_components[3] & 0xFF) : 0xFF;
    m_value = PropertyValue::ofUnsigned((alpha << 24) + ((m_components[0] & 0xFF) << 16) +
                                            ((m_components[1] & 0xFF) << 8) + (m_components[2] & 0xFF),
                                        Property::unitColor);
}

void StyleGrammar::beginDeclaration(const std::string& name)
{
    m_propertyName = name;
    m_haveName = true;
    m_declarationLine = lineAt(m_here);
}

void StyleGrammar::endDeclaration()
{
    if (m_haveName && !m_propertyName.empty())
        m_declarations.push_back({vt::symbol(m_propertyName), m_value, m_declarationLine});
    m_haveName = false;
}

void StyleGrammar::addAttribute(const std::string& value)
{
    m_compound.attributes.add(vt::symbol(m_attributeName), m_attributeRule, value);
}

void StyleGrammar::addState(const std::string& name)
{
    const int index = stateIndex(name);
    if (index >= 0)
        m_compound.states[static_cast<std::size_t>(index)] = m_negated ? 0 : 1;
}

void StyleGrammar::endCompound()
{
    if (!m_blockStarted) {
        // The block carries the line of its first compound when a line end came before it since the
        // last block, else 0.
        const std::int32_t anchorLine = lineAt(m_blockAnchor);
        const std::int32_t line = lineAt(m_here);
        m_blockLine = line != anchorLine ? line : 0;
        m_blockStarted = true;
    }
    m_compound.relation = m_compounds.empty() ? Compound::relationNone : m_relation;
    m_relation = Compound::relationNone;
    m_compounds.push_back(std::move(m_compound));
    m_compound = Compound{};
}

void StyleGrammar::beginSelector()
{
    m_compounds.clear();
    m_relation = Compound::relationNone;
}

void StyleGrammar::endSelector()
{
    if (m_compounds.empty())
        return;
    StyleRule rule;
    Compound& subject = m_compounds.back();
    rule.subject.type = vt::symbol(subject.type);
    rule.subject.styleClass = subject.styleClass;
    rule.subject.id = subject.id;
    rule.subject.attributes = std::move(subject.attributes);
    rule.states = subject.states;
    // Ancestors nearest first; each says whether the compound after it in the text is its direct child.
    for (std::size_t i = m_compounds.size() - 1; i-- > 0;) {
        Compound& c = m_compounds[i];
        StyleCompound ancestor;
        ancestor.type = vt::symbol(c.type);
        ancestor.styleClass = c.styleClass;
        ancestor.id = c.id;
        ancestor.attributes = std::move(c.attributes);
        ancestor.parentOnly = m_compounds[i + 1].relation == Compound::relationParent;
        rule.ancestors.push_back(std::move(ancestor));
    }
    rule.source = m_source;
    m_selectors.push_back(std::move(rule));
    m_compounds.clear();
}

void StyleGrammar::endStyle()
{
    // Only a block handed over starts the count of line ends again; an empty one is as if unread.
    if (!m_selectors.empty() && !m_declarations.empty()) {
        StyleBlock block;
        block.line = m_blockLine;
        block.selectors = std::move(m_selectors);
        for (StyleRule& rule : block.selectors)
            rule.line = m_blockLine;
        block.declarations = std::move(m_declarations);
        m_owner.addStyle(std::move(block));
        m_blockAnchor = m_here;
        m_blockLine = 0;
    }
    dropBlock();
}

void StyleGrammar::dropBlock()
{
    m_selectors.clear();
    m_declarations.clear();
    m_compounds.clear();
    m_compound = Compound{};
    m_haveName = false;
    m_blockStarted = false;
}

void StyleGrammar::recoverAttribute(It& first, const It&, const It& where, const Info& what)
{
    reportExpectation(where, what);
    const It p = scanFor(where, false, ']');
    first = p < m_end ? p + 1 : m_end;
}

void StyleGrammar::recoverSelector(It& first, const It&, const It& where, const Info& what)
{
    reportExpectation(where, what);
    first = pastLineEnd(where);
    endSelector();
}

void StyleGrammar::recoverDeclaration(It& first, const It&, const It& where, const Info& what)
{
    reportExpectation(where, what);
    if (m_haveName) {
        m_value = PropertyValue();
        endDeclaration();
    }
    const It p = scanFor(where, false, '}');
    first = p < m_end ? p : (m_end > where ? m_end - 1 : where);
}

void StyleGrammar::recoverStyle(It& first, const It&, const It& where, const Info& what)
{
    reportExpectation(where, what);
    dropBlock();
    const It p = scanFor(where, false, '}');
    first = p < m_end ? p + 1 : m_end;
}

void StyleGrammar::recoverStylesheet(It& first, const It&, const It& where, const Info& what)
{
    reportExpectation(where, what);
    dropBlock();
    first = pastLineEnd(where);
}

}  // namespace

bool parseStyleText(StyleParser2& parser, std::string_view text, const std::string& sourceName)
{
    StyleGrammar grammar(parser, text, sourceName);
    It first = text.data();
    const It last = text.data() + text.size();
    bool parsed = false;
    try {
        parsed = qi::parse(first, last, grammar);
    } catch (const qi::expectation_failure<It>&) {
        parsed = false;
    }
    grammar.reportUnterminatedComment();
    return parsed && first == last;
}

}  // namespace VT::VWL::DETAIL

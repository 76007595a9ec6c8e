#include "support/StyleFixtures.h"

#include "vt/gp/Assertion.h"
#include "vt/vwl/Init.h"

namespace VT::VWL::Test {

std::shared_ptr<TestWidget> makeWidget(const std::string& type, const char* styleClass)
{
    auto w = std::make_shared<TestWidget>(type);
    if (styleClass)
        w->setStyle(styleClass);
    return w;
}

ErrorLog::ErrorLog()
    : m_id(addStyleErrorHandler([this](const std::string& message) { m_messages.push_back(message); }))
{
}

ErrorLog::~ErrorLog() { removeStyleErrorHandler(m_id); }

std::string ErrorLog::joined() const
{
    std::string all;
    for (const std::string& m : m_messages)
        all += m + "\n";
    return all;
}

void LibraryTest::SetUp()
{
    GP::Assertion::setThrowOnAssertion(true);
    setSkinFolderEnabled(false);
    init();
}

void LibraryTest::TearDown() { shutdown(); }

MemoryStream::MemoryStream(std::string bytes) : m_bytes(std::move(bytes))
{
    m_storage.openOnMemory(static_cast<const void*>(m_bytes.data()),
                           static_cast<std::uint32_t>(m_bytes.size()));
    setStorage(&m_storage);
}

std::shared_ptr<GP::Stream> MemorySource::open(const std::string& name)
{
    opened.push_back(name);
    const auto found = files.find(name);
    if (found == files.end())
        return nullptr;
    return std::make_shared<MemoryStream>(found->second);
}

}  // namespace VT::VWL::Test

#include <fmt/format.h>

namespace VT::VWL::Test {

namespace {
const char* const unitNames[] = {"", " px", " %", "", "", "", "", "", "", ""};

std::string describeAttributes(const AttributeConditions& conditions)
{
    static const char* const ops[] = {"", "", "=", "^=", "$=", "*=", "!="};
    std::string out;
    for (const AttributeTest& test : conditions.tests()) {
        for (const AttributeCondition& c : test.conditions)
            out += "[" + test.name.str() + ops[c.rule] + c.text + "]";
    }
    return out;
}

std::string describeCompound(const StyleCompound& c)
{
    std::string out = c.type.str().empty() ? "*" : c.type.str();
    if (!c.styleClass.str().empty())
        out += "." + c.styleClass.str();
    if (!c.id.str().empty())
        out += "#" + c.id.str();
    return out + describeAttributes(c.attributes);
}
}  // namespace

std::string describe(const PropertyValue& v)
{
    const std::string unit = unitNames[v.unit() >= 0 && v.unit() <= 9 ? v.unit() : 0];
    switch (v.kind()) {
    case PropertyValue::kindFloat:
        return fmt::format("float {}{}", *v.asFloat(), unit);
    case PropertyValue::kindUnsigned:
        return fmt::format("{} {:08x}", v.unit() == Property::unitColor ? "color" : "unsigned",
                           *v.asUnsigned());
    case PropertyValue::kindInt:
        return fmt::format("int {}{}", *v.asInt(), unit);
    case PropertyValue::kindBool:
        return fmt::format("bool {}", *v.asBoolValue());
    case PropertyValue::kindString:
        return fmt::format("{} {}", v.unit() == Property::unitUrl ? "url" : "string", *v.asString());
    case PropertyValue::kindFont:
        return *v.asFont() ? "font" : "font null";
    case PropertyValue::kindPoint:
        return fmt::format("point {},{}", v.asPoint()->x, v.asPoint()->y);
    case PropertyValue::kindPicture:
        return "picture";
    }
    return "?";
}

std::string describe(const StyleRule& rule)
{
    std::string out;
    for (std::size_t i = rule.ancestors.size(); i-- > 0;) {
        out += describeCompound(rule.ancestors[i]);
        // The flag of an ancestor speaks of the compound written after it.
        out += rule.ancestors[i].parentOnly ? "::" : " ";
    }
    out += describeCompound(rule.subject);
    for (int s = 0; s < stateCount; ++s) {
        if (rule.states[static_cast<std::size_t>(s)] != 2)
            out += std::string(":") + (rule.states[static_cast<std::size_t>(s)] == 0 ? "!" : "") +
                   stateTable[static_cast<std::size_t>(s)];
    }
    return out;
}

std::string describe(const std::vector<StyleBlock>& blocks)
{
    std::string out;
    for (const StyleBlock& b : blocks) {
        out += fmt::format("{}:", b.line);
        for (std::size_t i = 0; i < b.selectors.size(); ++i)
            out += (i ? ", " : " ") + describe(b.selectors[i]);
        out += " {";
        for (const StyleDeclaration& d : b.declarations)
            out += " " + d.name.str() + ": " + describe(d.value) + ";";
        out += " }\n";
    }
    return out;
}

}  // namespace VT::VWL::Test

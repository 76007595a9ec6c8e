#pragma once
// Helpers of the widget library's tests: a widget of any type name, a record of the style errors sent
// while it lives, the library started for one test, and in-memory stylesheets to import from.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/vwl/StyleParser2.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL::Test {

class TestWidget : public Widget {
public:
    explicit TestWidget(const std::string& type) : m_type(type) {}
    vt::symbol getClass() const override { return m_type; }
    bool isDormant() const override { return dormant; }
    std::optional<bool> isHorizontal() const override { return horizontal; }

    bool dormant = false;
    std::optional<bool> horizontal;

private:
    vt::symbol m_type;
};

std::shared_ptr<TestWidget> makeWidget(const std::string& type, const char* styleClass = nullptr);

// Every style error sent while it lives, in order.
class ErrorLog {
public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    const std::vector<std::string>& messages() const { return m_messages; }
    std::string joined() const;
    void clear() { m_messages.clear(); }

private:
    std::uint32_t m_id;
    std::vector<std::string> m_messages;
};

// The widget library started (and the foundation's assertions turned into exceptions) for one test.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A stream that owns a copy of its bytes.
class MemoryStream : public GP::Stream {
public:
    explicit MemoryStream(std::string bytes);

private:
    std::string m_bytes;
    GP::MemoryStorage m_storage;
};

// Stylesheets by name, for imports.
class MemorySource : public StyleParser2::IImportSource {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    std::shared_ptr<GP::Stream> open(const std::string& name) override;
};

}  // namespace VT::VWL::Test

namespace VT::VWL::Test {

// "int 5", "float 1.5 px", "color ff102331", "bool true", "url a.png", "string left", "point 1,2" ...
std::string describe(const PropertyValue& value);
// The selector as it would be written: "Bar.Design::Bar#widgets Button:selected:!over[step=S3]".
std::string describe(const StyleRule& rule);
// "<line>: <selectors> { <name>: <value>; ... }" per block, one a line.
std::string describe(const std::vector<StyleBlock>& blocks);

}  // namespace VT::VWL::Test

#pragma once
// One load of a stylesheet: decodes the buffer, runs the grammar over it, follows "@import" statements,
// keeps the "@define" constants and collects the style blocks in text order (imports expanded in
// place). Every error goes to the style-error handlers as "Stylesheet error: <file>:<line> - <message>".
//
// A load is bounded so that no stylesheet can exhaust the program: at most maxLoadBytes of text in all,
// imports nested at most maxImportDepth deep, and at most maxErrors errors in one file before that file
// is given up (its importer goes on).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vt/gp/Path.h"
#include "vt/gp/Symbol.h"
#include "vt/vwl/PropertyValue.h"
#include "vt/vwl/StyleRule.h"

namespace VT::GP {
class Stream;
}

namespace VT::VWL {

class StyleSheet;

struct StyleDeclaration {
    vt::symbol name;
    PropertyValue value;
    std::int32_t line = 0;  // where the declaration stands
};

struct StyleBlock {
    std::vector<StyleRule> selectors;
    std::vector<StyleDeclaration> declarations;
    std::int32_t line = 0;
};

class StyleParser2 {
public:
    using tPropertyValue = PropertyValue;

    // Where the stylesheets named by "@import" are read from, by name relative to the stylesheet root,
    // in place of the widget library's resources.
    class IImportSource {
    public:
        virtual ~IImportSource() = default;
        // The stylesheet of that name, or null.
        virtual std::shared_ptr<GP::Stream> open(const std::string& name) = 0;
    };

    static constexpr std::size_t maxLoadBytes = std::size_t{4} << 20;
    static constexpr int maxImportDepth = 16;
    static constexpr int maxErrors = 1000;

    // Encodings told by a byte-order mark; only the first two are read.
    enum eEncoding : std::int32_t {
        encodingPlain = 0,
        encodingUtf8 = 1,
        encodingUtf16BigEndian = 2,
        encodingUtf16LittleEndian = 3,
        encodingUtf32BigEndian = 4,
        encodingUtf32LittleEndian = 5,
    };

    // Without an owner, relative imports resolve against the importing file's folder, unless `imports`
    // is given; with an owner, they are the stylesheet resources of its container (or skin folder).
    explicit StyleParser2(StyleSheet* owner = nullptr, IImportSource* imports = nullptr);
    ~StyleParser2();
    StyleParser2(const StyleParser2&) = delete;
    StyleParser2& operator=(const StyleParser2&) = delete;

    // Each answers true when the text parsed and was consumed whole.
    bool processString(std::string_view text);
    bool processStream(GP::Stream& stream, const std::string& sourceName);
    bool processBuffer(std::string_view bytes, const std::string& sourceName);
    bool processFile(const GP::Path& path);

    // Actions of the grammar.
    void importStyleSheet(std::int32_t line, const std::string& fileName);
    void defineConstant(std::int32_t line, const std::string& name, const tPropertyValue& value);
    tPropertyValue lookupConstant(const std::string& name, std::int32_t line);
    void addStyle(StyleBlock block);
    // Formats and sends one message; past maxErrors the load is given up.
    void reportError(const std::string& file, std::int32_t line, const std::string& message);

    // Names the stylesheet a load starts from, so that importing it again is seen as a cycle.
    void setTopLevelName(const std::string& name);

    StyleSheet* owner() const { return m_owner; }
    const std::vector<StyleBlock>& styleBlocks() const { return m_blocks; }
    const std::map<std::string, tPropertyValue>& constants() const { return m_constants; }
    std::int32_t encoding() const { return m_encoding; }
    const GP::Path& currentPath() const { return m_currentPath; }
    // The current path with slashes only; "" for text and for the top-level resource.
    std::string currentPathText() const;

    static eEncoding detectEncoding(std::string_view bytes);
    static std::size_t byteOrderMarkLength(eEncoding encoding);

private:
    struct GiveUp {};
    std::string importKey(const std::string& fileName) const;
    bool readImport(const std::string& fileName, const GP::Path& from);
    bool parseGuarded(std::string_view text, const std::string& sourceName);
    bool withinBudget(std::uint64_t size);

    StyleSheet* m_owner;
    IImportSource* m_imports;
    std::vector<StyleBlock> m_blocks;
    std::map<std::string, tPropertyValue> m_constants;
    std::int32_t m_encoding = encodingPlain;
    GP::Path m_currentPath;
    std::set<std::string> m_importedFiles;
    int m_depth = 0;
    int m_errors = 0;
    std::size_t m_bytesRead = 0;
};

}  // namespace VT::VWL

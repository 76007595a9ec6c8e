#include "vt/vwl/StyleParser2.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "StyleGrammar.h"
#include "vt/gp/FileStream.h"
#include "vt/gp/Storage.h"
#include "vt/gp/Stream.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL {

namespace {

std::string withSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A name relative to the stylesheet root in one spelling: slashes only, no "." parts, ".." taken
// back where it can be, no repeated slashes.
std::string normalizedName(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    const std::string text = withSlashes(name);
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        std::string part = text.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string fileKey(const GP::Path& path)
{
    boost::system::error_code error;
    const boost::filesystem::path p(path.getFullPath());
    boost::filesystem::path canonical = boost::filesystem::weakly_canonical(p, error);
    if (error)
        canonical = p.lexically_normal();
    return "file:" + canonical.string();
}

}  // namespace

StyleParser2::StyleParser2(StyleSheet* owner, IImportSource* imports) : m_owner(owner), m_imports(imports) {}

StyleParser2::~StyleParser2() = default;

StyleParser2::eEncoding StyleParser2::detectEncoding(std::string_view bytes)
{
    if (bytes.size() < 4)
        return encodingPlain;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return encodingUtf8;
    if (b(0) == 0xFE && b(1) == 0xFF)
        return encodingUtf16BigEndian;
    if (b(0) == 0xFF && b(1) == 0xFE)
        return (b(2) != 0 || b(3) != 0) ? encodingUtf16LittleEndian : encodingUtf32LittleEndian;
    if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)
        return encodingUtf32BigEndian;
    return encodingPlain;
}

std::size_t StyleParser2::byteOrderMarkLength(eEncoding encoding)
{
    switch (encoding) {
    case encodingUtf8:
        return 3;
    case encodingUtf16BigEndian:
    case encodingUtf16LittleEndian:
        return 2;
    case encodingUtf32BigEndian:
    case encodingUtf32LittleEndian:
        return 4;
    default:
        return 0;
    }
}

std::string StyleParser2::currentPathText() const { return withSlashes(m_currentPath.getFullPath()); }

bool StyleParser2::parseGuarded(std::string_view text, const std::string& sourceName)
{
    // Each file has its own error count; one given up fails alone, and its importer goes on.
    const int outerErrors = std::exchange(m_errors, 0);
    bool parsed = false;
    try {
        parsed = DETAIL::parseStyleText(*this, text, sourceName);
    } catch (const GiveUp&) {
        parsed = false;
    }
    m_errors = outerErrors;
    return parsed;
}

bool StyleParser2::withinBudget(std::uint64_t size)
{
    if (size <= maxLoadBytes - m_bytesRead)
        return true;
    reportError(
        currentPathText(), 0,
        fmt::format("Stylesheet too large: more than {} bytes of stylesheet text in one load", maxLoadBytes));
    return false;
}

bool StyleParser2::processString(std::string_view text)
{
    if (!withinBudget(text.size()))
        return false;
    m_bytesRead += text.size();
    return parseGuarded(text, "(StyleParser2::processString)");
}

bool StyleParser2::processBuffer(std::string_view bytes, const std::string& sourceName)
{
    if (!withinBudget(bytes.size()))
        return false;
    m_bytesRead += bytes.size();
    m_encoding = detectEncoding(bytes);
    if (m_encoding != encodingPlain && m_encoding != encodingUtf8) {
        reportError(currentPathText(), 0, "Unsupported buffer encoding");
        return false;
    }
    bytes.remove_prefix(byteOrderMarkLength(static_cast<eEncoding>(m_encoding)));
    return parseGuarded(bytes, sourceName);
}

bool StyleParser2::processStream(GP::Stream& stream, const std::string& sourceName)
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr || !stream.isUsable())
        return false;
    storage->seek(std::int64_t{0}, GP::IStorage::originEnd);
    const std::int64_t size = storage->getPosition();
    storage->seek(std::int64_t{0}, GP::IStorage::originBegin);
    // Judged by the size alone, so that a huge file is never read.
    if (size < 0 || !stream.isUsable() || !withinBudget(static_cast<std::uint64_t>(size)))
        return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::uint32_t got =
        bytes.empty() ? 0 : stream.readBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(got);
    return processBuffer(bytes, sourceName);
}

bool StyleParser2::processFile(const GP::Path& path)
{
    GP::FileStream stream;
    if (!stream.open(path))
        return false;
    if (m_depth == 0)
        m_importedFiles.insert(fileKey(path));
    m_currentPath = path;
    return processStream(stream, path.getName() + path.getExtension());
}

void StyleParser2::setTopLevelName(const std::string& name)
{
    if (!name.empty())
        m_importedFiles.insert(importKey(name));
}

std::string StyleParser2::importKey(const std::string& fileName) const
{
    const GP::Path path(withSlashes(fileName));
    if (path.isRelative()) {
        ManagerContainer* container = m_owner ? m_owner->owner() : nullptr;
        if (m_imports)
            return "source:" + normalizedName(fileName);
        if (container) {
            if (container->getResourceMode() == ManagerContainer::modeSkinFolder)
                return fileKey(container->skinFilePath(fileName, ManagerContainer::kindStyleSheet));
            return "resource:" + lowerAscii(normalizedName(fileName));
        }
        GP::Path resolved;
        resolved.setPath(m_currentPath.getFolderPath(true) + path.getFullPath());
        return fileKey(resolved);
    }
    return fileKey(path);
}

bool StyleParser2::readImport(const std::string& fileName, const GP::Path& from)
{
    const GP::Path path(withSlashes(fileName));
    if (!path.isRelative())
        return processFile(path);
    ManagerContainer* container = m_owner ? m_owner->owner() : nullptr;
    if (m_imports || container) {
        // By the name in its one spelling, so that "./a.txt" finds the resource "a.txt" too.
        const std::string name = normalizedName(fileName);
        const std::shared_ptr<GP::Stream> stream =
            m_imports ? m_imports->open(name) : container->getResourceStream(name, 1, true);
        return stream && processStream(*stream, fileName);
    }
    GP::Path resolved;
    resolved.setPath(from.getFolderPath(true) + path.getFullPath());
    return processFile(resolved);
}

void StyleParser2::importStyleSheet(std::int32_t line, const std::string& fileName)
{
    const GP::Path rememberedPath = m_currentPath;
    const std::int32_t rememberedEncoding = m_encoding;
    const std::string rememberedText = currentPathText();
    const std::string shown = withSlashes(fileName);
    const std::string key = importKey(fileName);

    if (m_depth >= maxImportDepth) {
        reportError(rememberedText, line,
                    fmt::format("PARSER ERROR at line {}: stylesheet imports nested more than {} deep: {}",
                                line, maxImportDepth, shown));
        return;
    }
    if (m_importedFiles.count(key) != 0) {
        reportError(rememberedText, line,
                    fmt::format("PARSER ERROR at line {}: recursive import of stylesheet {}", line, shown));
        return;
    }
    m_importedFiles.insert(key);
    m_currentPath.setPath(shown);
    ++m_depth;
    const bool read = readImport(fileName, rememberedPath);
    --m_depth;
    m_currentPath = rememberedPath;
    m_encoding = rememberedEncoding;
    if (!read) {
        reportError(rememberedText, line,
                    fmt::format("PARSER ERROR at line {}: Failed to import stylesheet {}", line, shown));
        m_importedFiles.erase(key);
    }
}

void StyleParser2::defineConstant(std::int32_t line, const std::string& name, const tPropertyValue& value)
{
    if (!m_constants.emplace(name, value).second)
        reportError(currentPathText(), line,
                    fmt::format("PARSER ERROR at line {}: constant already defined", line));
}

StyleParser2::tPropertyValue StyleParser2::lookupConstant(const std::string& name, std::int32_t line)
{
    const auto found = m_constants.find(name);
    if (found != m_constants.end())
        return found->second;
    reportError(currentPathText(), line,
                fmt::format("PARSER ERROR at line {}: use of undefined constant {}", line, name));
    return tPropertyValue();
}

void StyleParser2::addStyle(StyleBlock block) { m_blocks.push_back(std::move(block)); }

void StyleParser2::reportError(const std::string& file, std::int32_t line, const std::string& message)
{
    notifyStyleError(fmt::format("Stylesheet error: {0}:{1} - {2}", file, line, message));
    if (++m_errors >= maxErrors) {
        notifyStyleError(fmt::format("Stylesheet error: {0}:{1} - more than {2} errors, loading given up",
                                     file, line, maxErrors));
        throw GiveUp{};
    }
}

}  // namespace VT::VWL

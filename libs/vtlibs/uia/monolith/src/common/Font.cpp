#include "vt/uia/Font.h"

#include <cmath>
#include <limits>

#include "vt/gp/ResourceStream.h"
#include "vt/gp/Storage.h"
#include "vt/gp/Stream.h"

namespace VT::UIA {
namespace {

// The whole of a stream's storage, read from its start; empty when its length cannot be told or
// it delivers less than that.
std::vector<std::uint8_t> readAll(GP::Stream& stream)
{
    GP::IStorage* storage = stream.getStorage();
    if (storage == nullptr)
        return {};
    storage->seek(std::int64_t{0}, GP::IStorage::originEnd);
    const std::int64_t length = storage->tell();
    storage->seek(std::int64_t{0}, GP::IStorage::originBegin);
    if (length <= 0 || length > std::numeric_limits<std::uint32_t>::max())
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (stream.readBytes(bytes.data(), static_cast<std::uint32_t>(length)) !=
        static_cast<std::uint32_t>(length))
        return {};
    return bytes;
}

}  // namespace

Font::Font(GP::Stream& stream, const FontDescription& description)
{
    std::vector<std::uint8_t> bytes = readAll(stream);
    if (!bytes.empty())
        init(description, std::move(bytes));
}

Font::Font(const FontDescription& description)
{
    if (description.resourceId == 0)
        return;
    auto stream = GP::openResourceStream(static_cast<std::uint32_t>(description.resourceId), "TTFd",
                                         GP::Stream::littleEndian);
    if (!stream)
        return;
    std::vector<std::uint8_t> bytes = readAll(*stream);
    if (!bytes.empty())
        init(description, std::move(bytes));
}

void Font::init(const FontDescription& description, std::vector<std::uint8_t> bytes)
{
    m_library = description.library != nullptr ? description.library : &FreeTypeLibrary::instance();
    m_resourceId = description.resourceId;
    m_name = description.name;
    m_size = description.size;
    m_underline = (description.styleFlags & FontDescription::styleUnderline) != 0;
    m_hinting = (description.styleFlags & FontDescription::styleHinting) != 0;
    addSizedFace(1.0f, m_library->getFontSource(fontKey(), RenderKey{m_size, m_hinting}, std::move(bytes)));
}

FontKey Font::fontKey() const
{
    return m_resourceId != 0 ? FontKey::byId(static_cast<std::uint32_t>(m_resourceId))
                             : FontKey::byName(m_name);
}

void Font::setScale(float scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    auto found = m_sizedFaces.find(scale);
    if (found != m_sizedFaces.end()) {
        m_current = found->second.get();
        return;
    }
    m_current = nullptr;
    // Only a font whose source was registered (a successful start) can make another size.
    if (m_library == nullptr)
        return;
    const float pixels = static_cast<float>(m_size) * scale;
    if (!(std::fabs(pixels) < static_cast<float>(std::numeric_limits<std::int32_t>::max())))
        return;
    const RenderKey key{static_cast<std::int32_t>(std::lroundf(pixels)), m_hinting};
    addSizedFace(scale, m_library->getFontSource(fontKey(), key, {}));
}

bool Font::addSizedFace(float scale, std::shared_ptr<DETAIL::FTRenderCache> face)
{
    if (!face)
        return false;
    auto [at, inserted] = m_sizedFaces.emplace(scale, std::move(face));
    (void)inserted;
    if (scale == m_scale)
        m_current = at->second.get();
    return true;
}

std::int32_t Font::getLineHeight() const
{
    if (m_sizedFaces.empty())
        return 10;
    return m_current != nullptr ? m_current->getLineHeight() : 10;
}

}  // namespace VT::UIA

#include "vt/uia/Picture.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace VT::UIA {

namespace {

// The pixels start on a 64-byte boundary, so vector kernels work on whole cache lines: the block is
// allocated that much earlier than the buffer.
constexpr std::size_t blockAlignment = 64;
constexpr std::size_t blockLead = blockAlignment - Picture::headerBytes % blockAlignment;

}  // namespace

void Picture::BlockDeleter::operator()(std::uint8_t* block) const
{
    ::operator delete[](block, std::align_val_t{blockAlignment});
}

Picture::Picture() = default;

Picture::~Picture() = default;

void Picture::releaseBuffer()
{
    m_block.reset();
    m_buffer = nullptr;
    m_pixels = nullptr;
    m_capacity = 0;
    m_width = 0;
    m_height = 0;
    // An active clip was limited to the old buffer: limited again, to no pixels, it cannot reach past the
    // block that replaces it.
    if (isClipActive())
        setClipRect(m_clipRect);
}

bool Picture::allocate(std::int32_t width, std::int32_t height, bool force)
{
    if (width < 0 || height < 0)
        return false;
    // In 64 bits: a hostile picture header must not wrap the size into a short buffer.
    const std::uint64_t needed =
        std::uint64_t{m_headerSize} + 4 * std::uint64_t(width) * std::uint64_t(height);
    if (needed > maxBufferBytes)
        return false;
    if (m_buffer != nullptr && m_capacity == needed)
        return true;
    if (m_buffer == nullptr || m_capacity < needed || force) {
        releaseBuffer();
        auto* block = static_cast<std::uint8_t*>(
            ::operator new[](blockLead + needed, std::align_val_t{blockAlignment}, std::nothrow));
        if (block == nullptr)
            return false;
        m_block.reset(block);
        m_buffer = block + blockLead;
        m_capacity = static_cast<std::uint32_t>(needed);
    }
    m_pixels = reinterpret_cast<std::uint32_t*>(m_buffer + m_headerSize);
    return true;
}

bool Picture::resize(std::int32_t width, std::int32_t height, bool force)
{
    if (!allocate(width, height, force))
        return false;
    m_width = width;
    m_height = height;
    m_originX = 0;
    m_originY = 0;
    m_clipActive = 0;
    m_clipRect = GP::Rect{0, 0, width, height};
    return true;
}

std::int32_t Picture::getFrameWidth() const
{
    return hasVerticalFrames() ? m_width : static_cast<std::int32_t>(m_width / std::int64_t{getFrameCount()});
}

std::int32_t Picture::getFrameHeight() const
{
    return hasVerticalFrames() ? static_cast<std::int32_t>(m_height / std::int64_t{getFrameCount()})
                               : m_height;
}

GP::Point Picture::getFrameCorner(std::int64_t frameIndex) const
{
    const std::int64_t last = std::int64_t{getFrameCount()} - 1;
    const std::int64_t k = std::clamp<std::int64_t>(frameIndex, 0, last);
    if (hasVerticalFrames())
        return GP::Point{0, static_cast<std::int32_t>(k * getFrameHeight())};
    return GP::Point{static_cast<std::int32_t>(k * getFrameWidth()), 0};
}

Picture::Margins Picture::getMarginsInForce() const
{
    // A stylesheet may give any value: a margin is kept within the frame so that no region leaves it.
    const std::int32_t fw = getFrameWidth();
    const std::int32_t fh = getFrameHeight();
    Margins m;
    if ((m_marginFlags & fixedTopBottomFlag) != 0) {
        m.top = std::clamp(m_fixedTop, 0, fh);
        m.bottom = std::clamp(m_fixedBottom, 0, fh);
    }
    if ((m_marginFlags & fixedLeftRightFlag) != 0) {
        m.left = std::clamp(m_fixedLeft, 0, fw);
        m.right = std::clamp(m_fixedRight, 0, fw);
    }
    return m;
}

namespace {

// Clears the bits of the regions of one row band that hold a pixel with non-zero alpha, looking at each
// region only up to its first such pixel.
std::uint32_t scanBand(const std::uint32_t* frame, std::int32_t stride, std::int32_t rowBegin,
                       std::int32_t rowEnd, const std::int32_t (&columns)[4], std::uint32_t bandBits)
{
    for (std::int32_t y = rowBegin; y < rowEnd && bandBits != 0; ++y) {
        const std::uint32_t* row = frame + std::ptrdiff_t{y} * stride;
        for (int region = 0; region < 3; ++region) {
            if ((bandBits & (1u << region)) == 0)
                continue;
            for (std::int32_t x = columns[region]; x < columns[region + 1]; ++x) {
                if ((row[x] >> 24) != 0) {
                    bandBits &= ~(1u << region);
                    break;
                }
            }
        }
    }
    return bandBits;
}

}  // namespace

void Picture::updateEmptyRegionMasks()
{
    m_emptyRegionMasks.clear();
    if (m_pixels == nullptr || m_marginFlags == 0 || !hasTransparency())
        return;
    const std::uint32_t n = getFrameCount();
    const std::int32_t fw = getFrameWidth();
    const std::int32_t fh = getFrameHeight();
    const Margins m = getMarginsInForce();
    if (fw - m.right - m.left <= 0 || fh - m.bottom - m.top <= 0)
        return;
    const std::int32_t columns[4] = {0, m.left, fw - m.right, fw};
    const std::int32_t rows[4] = {0, m.top, fh - m.bottom, fh};
    m_emptyRegionMasks.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const GP::Point corner = getFrameCorner(k);
        const std::uint32_t* frame = m_pixels + std::ptrdiff_t{corner.y} * m_width + corner.x;
        std::uint32_t mask = 0;
        for (int band = 0; band < 3; ++band)
            mask |= scanBand(frame, m_width, rows[band], rows[band + 1], columns, 7u) << (3 * band);
        m_emptyRegionMasks[k] = mask;
    }
}

std::uint32_t Picture::getEmptyRegionMask(std::int64_t frameIndex) const
{
    if (frameIndex < 0 || static_cast<std::uint64_t>(frameIndex) >= m_emptyRegionMasks.size())
        return 0;
    return m_emptyRegionMasks[static_cast<std::size_t>(frameIndex)];
}

GP::Rect Picture::getBounds() const
{
    // Wrapping arithmetic: an origin near the limits of int gives an empty or odd clip, never undefined code.
    GP::Rect bounds = GP::Rect::fromSize(0, 0, m_width, m_height);
    bounds.translate(GP::Rect::wrapNeg(m_originX), GP::Rect::wrapNeg(m_originY));
    return bounds;
}

void Picture::setClipRect(const GP::Rect& rect)
{
    GP::Rect clip = getBounds();
    clip.intersect(GP::Rect{0, 0, GP::Rect::wrapAdd(m_width, GP::Rect::wrapNeg(m_originX)),
                            GP::Rect::wrapAdd(m_height, GP::Rect::wrapNeg(m_originY))});
    clip.intersect(rect);
    m_clipRect = clip;
    m_clipActive = 1;
}

void Picture::removeClip()
{
    m_clipActive = 0;
    m_clipRect = GP::Rect{0, 0, m_width, m_height};
}

void Picture::setOrigin(GP::Point origin)
{
    if (!isClipActive()) {
        m_originX = origin.x;
        m_originY = origin.y;
        return;
    }
    GP::Rect clip = m_clipRect;
    clip.translate(GP::Rect::wrapAdd(m_originX, GP::Rect::wrapNeg(origin.x)),
                   GP::Rect::wrapAdd(m_originY, GP::Rect::wrapNeg(origin.y)));
    m_originX = origin.x;
    m_originY = origin.y;
    setClipRect(clip);
}

bool Picture::clipRect(GP::Rect& rect, std::int32_t* dx, std::int32_t* dy) const
{
    const bool reversedX = rect.left > rect.right;
    const bool reversedY = rect.top > rect.bottom;
    GP::Rect ordered{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                     std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
    if (dx != nullptr)
        *dx = 0;
    if (dy != nullptr)
        *dy = 0;
    GP::Rect clipped = ordered;
    clipped.intersect(m_clipRect);
    if (clipped.isEmpty())
        return false;
    // The cut is at most the distance between two ints: kept in range rather than wrapped.
    const auto cut = [](std::int32_t from, std::int32_t to) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{from} - to, INT32_MIN));
    };
    if (dx != nullptr && clipped.left != ordered.left)
        *dx = cut(ordered.left, clipped.left);
    if (dy != nullptr && clipped.top != ordered.top)
        *dy = cut(ordered.top, clipped.top);
    if (reversedX)
        std::swap(clipped.left, clipped.right);
    if (reversedY)
        std::swap(clipped.top, clipped.bottom);
    rect = clipped;
    return true;
}

}  // namespace VT::UIA

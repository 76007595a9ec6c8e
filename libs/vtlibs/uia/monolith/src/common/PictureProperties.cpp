#include "vt/uia/PictureProperties.h"

#include "vt/gp/Stream.h"

namespace VT::UIA {

void PictureProperties::setHasTransparency(bool hasTransparency)
{
    m_hasTransparency = hasTransparency ? 1 : 0;
    onChanged();
}

void PictureProperties::setHorizontalFrames(bool horizontal)
{
    m_frameOrientation = horizontal ? 2 : 1;
    onChanged();
}

void PictureProperties::setFrameOrientation(std::int32_t orientation)
{
    m_frameOrientation = orientation;
    onChanged();
}

void PictureProperties::setAnimations(std::uint32_t animations)
{
    m_animations = animations;
    onChanged();
}

void PictureProperties::setFixedTopBottom(bool fixed)
{
    m_marginFlags = fixed ? (m_marginFlags | fixedTopBottomFlag) : (m_marginFlags & fixedLeftRightFlag);
    onChanged();
}

void PictureProperties::setFixedLeftRight(bool fixed)
{
    m_marginFlags = fixed ? (m_marginFlags | fixedLeftRightFlag) : (m_marginFlags & fixedTopBottomFlag);
    onChanged();
}

void PictureProperties::setFixedTop(std::int32_t pixels)
{
    m_fixedTop = pixels;
    onChanged();
}

void PictureProperties::setFixedBottom(std::int32_t pixels)
{
    m_fixedBottom = pixels;
    onChanged();
}

void PictureProperties::setFixedLeft(std::int32_t pixels)
{
    m_fixedLeft = pixels;
    onChanged();
}

void PictureProperties::setFixedRight(std::int32_t pixels)
{
    m_fixedRight = pixels;
    onChanged();
}

bool PictureProperties::read(GP::Stream& stream)
{
    (void)stream.readU32();  // record version, always 1
    m_hasTransparency = stream.readU8();
    m_frameOrientation = static_cast<std::int32_t>(stream.readU32());
    m_animations = stream.readU32();
    m_marginFlags = stream.readU32();
    m_fixedTop = static_cast<std::int32_t>(stream.readU32());
    m_fixedBottom = static_cast<std::int32_t>(stream.readU32());
    m_fixedLeft = static_cast<std::int32_t>(stream.readU32());
    m_fixedRight = static_cast<std::int32_t>(stream.readU32());
    onChanged();
    return true;
}

bool PictureProperties::write(GP::Stream& stream) const
{
    stream.writeU32(1);
    stream.writeU8(m_hasTransparency);
    stream.writeU32(static_cast<std::uint32_t>(m_frameOrientation));
    stream.writeU32(m_animations);
    stream.writeU32(m_marginFlags);
    stream.writeU32(static_cast<std::uint32_t>(m_fixedTop));
    stream.writeU32(static_cast<std::uint32_t>(m_fixedBottom));
    stream.writeU32(static_cast<std::uint32_t>(m_fixedLeft));
    stream.writeU32(static_cast<std::uint32_t>(m_fixedRight));
    return true;
}

void PictureProperties::onChanged() {}

}  // namespace VT::UIA

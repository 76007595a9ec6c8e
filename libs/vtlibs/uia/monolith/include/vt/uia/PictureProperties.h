#pragma once
// The drawing properties every picture carries: transparency, animation frames and their layout, and the
// fixed margins of nine-slice drawing. Each setter stores its value, then calls onChanged.
#include <cstdint>

namespace VT::GP {
class Stream;
}

namespace VT::UIA {

class PictureProperties {
public:
    // Bits of the margin flags: which pairs of fixed margins are in force.
    static constexpr std::uint32_t fixedTopBottomFlag = 1;
    static constexpr std::uint32_t fixedLeftRightFlag = 2;
    // Bytes of the record that read and write exchange.
    static constexpr std::uint32_t recordSize = 33;

    PictureProperties() = default;
    PictureProperties(const PictureProperties&) = default;
    PictureProperties& operator=(const PictureProperties&) = default;
    virtual ~PictureProperties() = default;

    virtual void setHasTransparency(bool hasTransparency);
    // Frames side by side (orientation 2) or stacked (orientation 1).
    virtual void setHorizontalFrames(bool horizontal);
    // 1: frames stacked vertically; any other value: side by side.
    virtual void setFrameOrientation(std::int32_t orientation);
    // Number of frames; 0 and 1 both mean one.
    virtual void setAnimations(std::uint32_t animations);
    virtual void setFixedTopBottom(bool fixed);
    virtual void setFixedLeftRight(bool fixed);
    virtual void setFixedTop(std::int32_t pixels);
    virtual void setFixedBottom(std::int32_t pixels);
    virtual void setFixedLeft(std::int32_t pixels);
    virtual void setFixedRight(std::int32_t pixels);
    // The 33-byte record in the stream's byte order; the stream's state is not examined.
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream) const;
    virtual void onChanged();

    bool hasTransparency() const { return m_hasTransparency != 0; }
    std::int32_t getFrameOrientation() const { return m_frameOrientation; }
    bool hasVerticalFrames() const { return m_frameOrientation == 1; }
    std::uint32_t getAnimations() const { return m_animations; }
    // The animations value when above 1, else 1.
    std::uint32_t getFrameCount() const { return m_animations > 1 ? m_animations : 1; }
    std::uint32_t getMarginFlags() const { return m_marginFlags; }
    std::int32_t getFixedTop() const { return m_fixedTop; }
    std::int32_t getFixedBottom() const { return m_fixedBottom; }
    std::int32_t getFixedLeft() const { return m_fixedLeft; }
    std::int32_t getFixedRight() const { return m_fixedRight; }

protected:
    std::uint8_t m_hasTransparency = 0;
    std::int32_t m_frameOrientation = 1;
    std::uint32_t m_animations = 0;
    std::uint32_t m_marginFlags = 0;
    std::int32_t m_fixedTop = 0;
    std::int32_t m_fixedBottom = 0;
    std::int32_t m_fixedLeft = 0;
    std::int32_t m_fixedRight = 0;
};

}  // namespace VT::UIA

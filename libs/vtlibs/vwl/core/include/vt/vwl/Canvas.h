#pragma once
// The drawing surface widgets paint through, in logical units: the implementation turns every
// coordinate into device pixels by its scale (rounded half away from zero) and draws into a picture.
#include <cstdint>
#include <optional>
#include <string>

#include "vt/gp/Rect.h"

namespace VT::UIA {
class Font;
class Picture;
}  // namespace VT::UIA

namespace VT::VWL {

class LazyPicture;

class Canvas {
public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas() = default;

    virtual void setHasTransparency(bool transparent) = 0;
    // The clip becomes the whole buffer and is switched off.
    virtual void resetClip() = 0;
    // Drawing stays inside the rectangle (relative to the current origin) and the buffer.
    virtual void setClip(const GP::Rect& rect) = 0;
    virtual void resetOrigin() = 0;
    virtual void setOrigin(GP::Point origin) = 0;
    virtual GP::Point getOrigin() const = 0;
    // A new logical size clears the buffer to 0.
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
    virtual void fill(std::uint32_t pixel) = 0;
    virtual void setPixel(GP::Point point, std::uint32_t colour) = 0;
    virtual void drawLine(GP::Point from, GP::Point to, std::uint32_t colour, std::int32_t width) = 0;
    virtual void drawVerticalLine(GP::Point from, std::int32_t length, std::uint32_t colour) = 0;
    virtual void drawHorizontalLine(GP::Point from, std::int32_t length, std::uint32_t colour) = 0;
    virtual void drawSmoothLine(float x1, float y1, float x2, float y2, std::uint32_t colour) = 0;
    virtual void drawFrame(const GP::Rect& rect, std::uint32_t colour) = 0;
    virtual void fillRect(const GP::Rect& rect, std::uint32_t colour) = 0;
    // Sets the pixels to the value, without blending.
    virtual void writeRect(const GP::Rect& rect, std::uint32_t value) = 0;
    virtual void invertRect(const GP::Rect& rect) = 0;
    // One frame at a point, blended by alpha or copied.
    virtual void drawPicture(GP::Point at, const UIA::Picture& picture, std::int32_t frame,
                             const std::optional<GP::Rect>& source, bool blend) = 0;
    // The lazy picture's bitmap for the canvas's scale; the source rectangle is in its pixels.
    virtual void drawLazyPicture(GP::Point at, const LazyPicture& picture, std::int32_t frame,
                                 const std::optional<GP::Rect>& source, bool blend) = 0;
    virtual void drawPictureNineSlice(const GP::Rect& rect, const UIA::Picture& picture, std::int32_t frame,
                                      const std::optional<GP::Rect>& source, bool blend) = 0;
    virtual void drawLazyPictureNineSlice(const GP::Rect& rect, const LazyPicture& picture,
                                          std::int32_t frame, const std::optional<GP::Rect>& source,
                                          bool blend) = 0;
    // The colour painted through the frame's alpha, stretched over the rectangle as a nine-slice.
    virtual void dyePicture(const GP::Rect& rect, std::uint32_t colour, const UIA::Picture& mask,
                            std::int32_t frame, const std::optional<GP::Rect>& source) = 0;
    virtual void dyeLazyPicture(const GP::Rect& rect, std::uint32_t colour, const LazyPicture& mask,
                                std::int32_t frame, const std::optional<GP::Rect>& source) = 0;
    // Text aligned in the rectangle by the font's alignment flags; `rotated` turns it a quarter turn.
    virtual void drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font,
                          std::uint32_t colour, std::uint32_t flags, bool rotated) = 0;
    // A new scale resizes the buffer to the logical size at that scale and clears it to 0.
    virtual void setScale(float scale) = 0;
    virtual float getScale() const = 0;
    virtual UIA::Picture& getBuffer() = 0;
    virtual std::uint32_t* getPixels() = 0;
};

}  // namespace VT::VWL

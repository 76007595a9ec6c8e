#pragma once
// The software canvas: a picture in device pixels that widgets draw into through the picture's
// primitives, compositing and text drawing; at scales other than 1 lines are stroked anti-aliased.
#include <cstdint>
#include <memory>

#include "vt/uia/Picture.h"
#include "vt/vwl/Canvas.h"

namespace VT::VWL {

class BackgroundDrawingCanvas : public Canvas {
public:
    class BGDrawBuffer : public UIA::Picture {
    public:
        ~BGDrawBuffer() override;
    };

    // An empty buffer at scale 1.0.
    BackgroundDrawingCanvas();
    ~BackgroundDrawingCanvas() override;

    void setHasTransparency(bool transparent) override;
    void resetClip() override;
    void setClip(const GP::Rect& rect) override;
    void resetOrigin() override;
    void setOrigin(GP::Point origin) override;
    GP::Point getOrigin() const override;
    void resize(std::int32_t width, std::int32_t height) override;
    void fill(std::uint32_t pixel) override;
    void setPixel(GP::Point point, std::uint32_t colour) override;
    void drawLine(GP::Point from, GP::Point to, std::uint32_t colour, std::int32_t width) override;
    void drawVerticalLine(GP::Point from, std::int32_t length, std::uint32_t colour) override;
    void drawHorizontalLine(GP::Point from, std::int32_t length, std::uint32_t colour) override;
    void drawSmoothLine(float x1, float y1, float x2, float y2, std::uint32_t colour) override;
    void drawFrame(const GP::Rect& rect, std::uint32_t colour) override;
    void fillRect(const GP::Rect& rect, std::uint32_t colour) override;
    void writeRect(const GP::Rect& rect, std::uint32_t value) override;
    void invertRect(const GP::Rect& rect) override;
    void drawPicture(GP::Point at, const UIA::Picture& picture, std::int32_t frame,
                     const std::optional<GP::Rect>& source, bool blend) override;
    void drawLazyPicture(GP::Point at, const LazyPicture& picture, std::int32_t frame,
                         const std::optional<GP::Rect>& source, bool blend) override;
    void drawPictureNineSlice(const GP::Rect& rect, const UIA::Picture& picture, std::int32_t frame,
                              const std::optional<GP::Rect>& source, bool blend) override;
    void drawLazyPictureNineSlice(const GP::Rect& rect, const LazyPicture& picture, std::int32_t frame,
                                  const std::optional<GP::Rect>& source, bool blend) override;
    void dyePicture(const GP::Rect& rect, std::uint32_t colour, const UIA::Picture& mask, std::int32_t frame,
                    const std::optional<GP::Rect>& source) override;
    void dyeLazyPicture(const GP::Rect& rect, std::uint32_t colour, const LazyPicture& mask,
                        std::int32_t frame, const std::optional<GP::Rect>& source) override;
    void drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font, std::uint32_t colour,
                  std::uint32_t flags, bool rotated) override;
    void setScale(float scale) override;
    float getScale() const override { return m_scale; }
    UIA::Picture& getBuffer() override { return *m_buffer; }
    std::uint32_t* getPixels() override { return m_buffer->getPixels(); }

    // Logical size.
    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }

private:
    std::int32_t scaled(std::int32_t v) const;
    GP::Point scaled(GP::Point p) const;
    GP::Rect scaled(const GP::Rect& r) const;
    void reallocate();
    // An anti-aliased stroke one logical unit wide between two device points (origin not applied).
    void strokeLine(double x1, double y1, double x2, double y2, std::uint32_t colour);
    void drawRotatedText(const std::string& text, const GP::Rect& deviceRect, UIA::Font& font,
                         std::uint32_t colour, std::uint32_t flags);

    std::unique_ptr<BGDrawBuffer> m_buffer;
    GP::Point m_origin;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    float m_scale = 1.0f;
    std::unique_ptr<UIA::Picture> m_scratch;
};

}  // namespace VT::VWL

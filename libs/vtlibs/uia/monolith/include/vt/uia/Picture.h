#pragma once
// A 32-bit software raster: pixels 0xAARRGGBB (bytes blue, green, red, alpha; straight alpha), rows top-down
// with a stride of exactly the width, behind a 40-byte header area. Drawing coordinates are offset by the
// origin; while a clip is active, drawing stays inside the clip rectangle, which never leaves the buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/uia/PictureProperties.h"

namespace VT::UIA {

class Picture : public PictureProperties {
public:
    static constexpr std::uint32_t headerBytes = 40;
    // The largest buffer (header and pixels) a picture holds; larger sizes are refused.
    static constexpr std::uint64_t maxBufferBytes = std::uint64_t{1} << 31;

    // The nine-slice margins of a frame that are in force, each within the frame.
    struct Margins {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    Picture();
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Makes the buffer hold exactly headerBytes + 4 x width x height bytes: a block of that size is kept, a
    // larger one too unless force is set. False, with nothing changed, for a negative size or one above
    // maxBufferBytes; false, with no buffer and a 0 x 0 size, when memory runs out. Sets no size, clears
    // no pixel.
    virtual bool allocate(std::int32_t width, std::int32_t height, bool force);
    // allocate, then the new size with origin (0, 0) and no clip; pixel contents are undefined.
    bool resize(std::int32_t width, std::int32_t height, bool force);

    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    std::uint32_t getCapacity() const { return m_capacity; }
    std::uint32_t getHeaderSize() const { return m_headerSize; }
    // The header area followed by the pixels; null without a buffer.
    std::uint8_t* getBuffer() { return m_buffer; }
    const std::uint8_t* getBuffer() const { return m_buffer; }
    std::uint32_t* getPixels() { return m_pixels; }
    const std::uint32_t* getPixels() const { return m_pixels; }
    // The pixel at drawing coordinates (x, y); not checked against the bounds.
    std::uint32_t* pixelAt(std::int32_t x, std::int32_t y) { return m_pixels + pixelIndex(x, y); }
    const std::uint32_t* pixelAt(std::int32_t x, std::int32_t y) const { return m_pixels + pixelIndex(x, y); }

    void setSimpleBlend(bool simple) { m_simpleBlend = simple ? 1 : 0; }
    bool isSimpleBlend() const { return m_simpleBlend != 0; }

    // Frame sizes and frame k's top-left pixel in the buffer (k limited to the last frame).
    std::int32_t getFrameWidth() const;
    std::int32_t getFrameHeight() const;
    GP::Point getFrameCorner(std::int64_t frameIndex) const;
    Margins getMarginsInForce() const;

    // One mask per frame of the nine-slice regions whose pixels all have alpha 0 (bit 3 x row band +
    // column band); empty for an opaque picture, one without margins, or margins that leave no centre.
    void updateEmptyRegionMasks();
    const std::vector<std::uint32_t>& getEmptyRegionMasks() const { return m_emptyRegionMasks; }
    // The frame's mask, 0 (nothing empty) for a frame the array does not hold.
    std::uint32_t getEmptyRegionMask(std::int64_t frameIndex) const;

    // The clip, in drawing coordinates, limited to the buffer and to non-negative coordinates.
    void setClipRect(const GP::Rect& rect);
    // Clears the clip: the clip rectangle becomes (0, 0, width, height).
    void removeClip();
    bool isClipActive() const { return m_clipActive != 0; }
    const GP::Rect& getClipRect() const { return m_clipRect; }
    // Moves the origin; an active clip stays on the same buffer pixels.
    void setOrigin(GP::Point origin);
    GP::Point getOrigin() const { return GP::Point{m_originX, m_originY}; }
    // The bounds in drawing coordinates: (-originX, -originY, width - originX, height - originY).
    GP::Rect getBounds() const;

    // Cuts rect to the clip rectangle. A reversed rect is put in order, cut and reversed again. dx and dy
    // (when given) receive minus the columns and rows cut at the left and top. False when nothing remains.
    bool clipRect(GP::Rect& rect, std::int32_t* dx, std::int32_t* dy) const;

    // Compositing with this picture as the target (PictureCombiner): a frame at (x, y), or stretched over
    // rect as a nine-slice, blended by alpha or copied.
    void blendPicture(std::int32_t x, std::int32_t y, const Picture& source, std::int32_t frameIndex,
                      const std::optional<GP::Rect>& sourceRect = std::nullopt);
    void copyPicture(std::int32_t x, std::int32_t y, const Picture& source, std::int32_t frameIndex,
                     const std::optional<GP::Rect>& sourceRect = std::nullopt);
    void blendPictureNineSlice(const GP::Rect& rect, const Picture& source, std::int32_t frameIndex,
                               const std::optional<GP::Rect>& clip = std::nullopt);
    void copyPictureNineSlice(const GP::Rect& rect, const Picture& source, std::int32_t frameIndex,
                              const std::optional<GP::Rect>& clip = std::nullopt);

    // Solid-colour drawing in drawing coordinates, colours 0xAARRGGBB with straight alpha: alpha 255
    // replaces, the simple-blend flag mixes and leaves alpha 0, otherwise straight-alpha over. Rectangle and
    // span operations stay inside the clip while one is active; per-pixel operations (lines, setPixelClipped)
    // inside the clip or else the picture's bounds. Nothing is ever written outside the buffer.
    void blendPixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
    void setPixelClipped(std::int32_t x, std::int32_t y, std::uint32_t colour);
    void drawHorizontalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour);
    void drawVerticalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour);
    // From (x0, y0) to (x1, y1), the end point excluded.
    void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour);
    // Anti-aliased; a line with a coordinate that is not finite draws nothing.
    void drawAntialiasedLine(float x0, float y0, float x1, float y1, std::uint32_t colour);
    void drawRectangleFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            std::uint32_t colour);
    void fillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour);
    // Every pixel := value, ignoring origin and clip.
    void fill(std::uint32_t value);
    // Every pixel of rect (origin applied, no clip) := value.
    void writeRect(const GP::Rect& rect, std::uint32_t value);
    // Colour channels inverted, alpha kept.
    void invertRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void flipVertical();

    // A copy resized by scale (nearest-neighbour or bilinear) with its properties and the margins scaled.
    // A size that rounds to 0 or cannot be held gives a copy without pixels written (0 x 0 when refused); a
    // resampling the kernels refuse (bilinear from a source under 2 x 2) leaves the copy transparent.
    // Throws std::bad_alloc when the resampling's own memory cannot be had.
    std::unique_ptr<Picture> createScaledCopy(float scale, bool nearest) const;

protected:
    std::ptrdiff_t pixelIndex(std::int32_t x, std::int32_t y) const
    {
        return (std::ptrdiff_t{y} + m_originY) * m_width + (std::ptrdiff_t{x} + m_originX);
    }

private:
    struct BlockDeleter {
        void operator()(std::uint8_t* block) const;
    };
    void releaseBuffer();

    std::unique_ptr<std::uint8_t[], BlockDeleter> m_block;
    std::uint8_t* m_buffer = nullptr;
    std::uint32_t* m_pixels = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_headerSize = headerBytes;
    std::uint8_t m_simpleBlend = 0;
    std::uint8_t m_clipActive = 0;
    GP::Rect m_clipRect;
    std::int32_t m_originX = 0;
    std::int32_t m_originY = 0;
    std::vector<std::uint32_t> m_emptyRegionMasks;
};

}  // namespace VT::UIA

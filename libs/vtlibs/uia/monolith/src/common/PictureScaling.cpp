#include "vt/uia/PictureScaling.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "vt/imageresize/ImageResize.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {

namespace {

// lroundf kept in int range: a scale from a stylesheet may be anything.
std::int32_t roundedProduct(float value, float scale)
{
    const float v = value * scale;
    if (!(v > -2147483520.0f && v < 2147483520.0f))  // NaN or beyond int
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    return static_cast<std::int32_t>(std::lroundf(v));
}

// Byte arrays on 64-byte boundaries, zero-filled.
struct AlignedBytes {
    explicit AlignedBytes(std::int32_t size)
        : bytes(static_cast<std::uint8_t*>(
              ::operator new[](std::size_t(size > 0 ? size : 1), std::align_val_t{64})))
    {
        std::memset(bytes, 0, std::size_t(size > 0 ? size : 1));
    }
    ~AlignedBytes() { ::operator delete[](bytes, std::align_val_t{64}); }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    std::uint8_t* bytes;
};

}  // namespace

std::unique_ptr<Picture> Picture::createScaledCopy(float scale, bool nearest) const
{
    auto copy = std::make_unique<Picture>();
    static_cast<PictureProperties&>(*copy) = *this;  // as they are, without the setters
    const std::int32_t newWidth = roundedProduct(static_cast<float>(m_width), scale);
    const std::int32_t newHeight = roundedProduct(static_cast<float>(m_height), scale);
    const bool sized = copy->resize(newWidth, newHeight, true);
    copy->setFixedTop(roundedProduct(static_cast<float>(m_fixedTop), scale));
    copy->setFixedBottom(roundedProduct(static_cast<float>(m_fixedBottom), scale));
    copy->setFixedLeft(roundedProduct(static_cast<float>(m_fixedLeft), scale));
    copy->setFixedRight(roundedProduct(static_cast<float>(m_fixedRight), scale));
    // Nothing to resample into: the kernels would refuse these sizes, and are not asked.
    if (!sized || m_pixels == nullptr || newWidth == 0 || newHeight == 0)
        return copy;

    namespace IR = VT::ImageResize;
    const IR::Size src{m_width, m_height}, dst{newWidth, newHeight};
    // A refused size or record ends the copy there: a record that was never written must not be read. The
    // copy is then left transparent rather than holding whatever its new block held.
    const auto refused = [](IR::Status status) { return static_cast<std::int32_t>(status) < 0; };
    const auto unwritten = [&copy]() {
        copy->fill(0);
        return std::move(copy);
    };
    std::int32_t specSize = 0, initSize = 0;
    if (refused(IR::getSpecSize(src, dst, nearest ? IR::Interpolation::nearest : IR::Interpolation::linear, 0,
                                &specSize, &initSize)))
        return unwritten();
    AlignedBytes spec(specSize);
    {
        AlignedBytes init(initSize);  // asked for by the pattern of use; no initialiser reads it
        if (refused(nearest ? IR::initNearest(src, dst, spec.bytes) : IR::initLinear(src, dst, spec.bytes)))
            return unwritten();
    }
    std::int32_t bufferSize = 0;
    if (refused(IR::getBufferSize(spec.bytes, dst, 4, &bufferSize)))
        return unwritten();
    AlignedBytes work(bufferSize);
    const auto* from = reinterpret_cast<const std::uint8_t*>(m_pixels);
    auto* to = reinterpret_cast<std::uint8_t*>(copy->m_pixels);
    const IR::Status status =
        nearest ? IR::resizeNearest8u4(from, m_width * 4, to, newWidth * 4, IR::Point{0, 0}, dst, spec.bytes,
                                       work.bytes)
                : IR::resizeLinear8u4(from, m_width * 4, to, newWidth * 4, IR::Point{0, 0}, dst,
                                      IR::borderReplicate, nullptr, spec.bytes, work.bytes);
    if (refused(status))
        return unwritten();
    return copy;
}

std::string makeHighResolutionName(const std::string& name, float scale)
{
    if (scale == 1.0f)
        return name;
    const std::size_t slash = name.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    if (file == "." || file == "..")
        dot = std::string::npos;
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    const std::string highResolution = stem + "@2x" + extension;
    return slash == std::string::npos ? highResolution : folder + "/" + highResolution;
}

std::shared_ptr<Picture>
loadPictureForScale(const std::string& name, float scale,
                    const std::function<std::shared_ptr<Picture>(const std::string&)>& load)
{
    if (scale == 1.0f)
        return load(name);
    // The high-resolution picture is drawn for scale 2; at another scale it is resized to fit it.
    if (std::shared_ptr<Picture> highResolution = load(makeHighResolutionName(name, scale))) {
        if (scale == 2.0f)
            return highResolution;
        return highResolution->createScaledCopy(scale / 2.0f, true);
    }
    std::shared_ptr<Picture> base = load(name);
    if (!base)
        return nullptr;
    return base->createScaledCopy(scale, true);
}

}  // namespace VT::UIA

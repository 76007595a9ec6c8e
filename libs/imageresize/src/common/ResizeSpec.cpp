#include "vt/imageresize/ResizeSpec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <numeric>

#include "common/Dispatch.h"
#include "common/SpecLayout.h"
#include "common/Tables.h"

namespace VT::ImageResize {

namespace {

constexpr std::int64_t sizeLimit = 0x7FFFFFFF;  // a size that reaches this does not fit
constexpr std::int64_t headerBytes = 260;       // header, its alignment slack and spare words

static_assert(sizeof(ResizeSpec) + 63 <= headerBytes, "the record header must fit the size reported for it");

bool anyZero(Size a, Size b) { return a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0; }
bool anyNegative(Size a, Size b) { return a.width < 0 || a.height < 0 || b.width < 0 || b.height < 0; }

// Super-sampling: source pixels gathered per destination cycle along one axis.
std::int64_t superSamplingTaps(std::int32_t src, std::int32_t dst)
{
    const std::int64_t g = std::gcd(src, dst);
    const std::int64_t s = src / g;
    const std::int64_t z = dst / g;
    const std::int64_t rest = s % z;
    const std::int64_t extra = rest == 0 ? 0 : (rest == 1 ? 1 : 2);
    return z * (s / z + extra);
}

// A filter widened by the reduction ratio (antialiasing) holds taps x ceil(src / dst) taps per position.
std::int64_t widenedTaps(std::int64_t taps, std::int32_t src, std::int32_t dst)
{
    return taps * std::max<std::int64_t>(1, (static_cast<std::int64_t>(src) + dst - 1) / dst);
}

}  // namespace

ResizeSpec* resizeSpecIn(void* specMemory)
{
    return reinterpret_cast<ResizeSpec*>(DETAIL::alignUp(specMemory, 64));
}

const ResizeSpec* resizeSpecIn(const void* specMemory) { return resizeSpecIn(const_cast<void*>(specMemory)); }

Status getSpecSize(Size src, Size dst, Interpolation interpolation, std::int32_t antialiasing,
                   std::int32_t* specSize, std::int32_t* initBufferSize)
{
    DETAIL::ensureDispatch();
    using DETAIL::roundUp32;
    if (specSize == nullptr || initBufferSize == nullptr)
        return Status::nullPointer;
    if (anyZero(src, dst))
        return Status::nothingToDo;
    if (anyNegative(src, dst))
        return Status::sizeError;

    const std::int64_t q = 4 * (roundUp32(dst.width) + roundUp32(dst.height));
    std::int64_t spec = 0;
    std::int64_t init = 64;
    std::int64_t taps = 0;  // of the filters that antialiasing widens
    switch (interpolation) {
    case Interpolation::none:
        return Status::unsupportedMode;
    case Interpolation::nearest:
        spec = q + headerBytes;
        break;
    case Interpolation::linear:
        if (src.width < 2 || src.height < 2)
            return Status::sizeError;
        spec = 2 * q + headerBytes;
        taps = 2;
        break;
    case Interpolation::cubic:
        if (src.width < 4 || src.height < 4)
            return Status::sizeError;
        spec = q + headerBytes +
               4 * (((4 * std::int64_t{dst.width} + 127) & ~std::int64_t{31}) +
                    ((4 * std::int64_t{dst.height} + 127) & ~std::int64_t{31}));
        init = q + 64;
        taps = 4;
        break;
    case Interpolation::lanczos:
        if (src.width < 4 || src.height < 4)
            return Status::sizeError;
        spec = q + headerBytes +
               4 * (((6 * std::int64_t{dst.width} + 191) & ~std::int64_t{31}) +
                    ((6 * std::int64_t{dst.height} + 191) & ~std::int64_t{31}));
        init = q + 64;
        taps = 6;
        break;
    case Interpolation::superSampling: {
        if (dst.width > src.width || dst.height > src.height)
            return Status::sizeError;
        const std::int64_t sx = superSamplingTaps(src.width, dst.width);
        const std::int64_t sy = superSamplingTaps(src.height, dst.height);
        spec = 4 * (sx + sy + roundUp32(sx) + roundUp32(sy)) + headerBytes;
        break;
    }
    default:
        return Status::badInterpolation;
    }

    Status status = Status::ok;
    if (antialiasing != 0) {
        if (taps == 0) {
            status = Status::antialiasingIgnored;
        } else {
            // Room for a weight per tap of the widened filter along both axes.
            spec += 4 * (roundUp32(widenedTaps(taps, src.width, dst.width) * dst.width) +
                         roundUp32(widenedTaps(taps, src.height, dst.height) * dst.height));
            init = q + 64;
        }
    }
    if (spec >= sizeLimit || init >= sizeLimit)
        return Status::sizeOverflow;
    *specSize = static_cast<std::int32_t>(spec);
    *initBufferSize = static_cast<std::int32_t>(init);
    return status;
}

Status getBufferSize(const void* specMemory, Size dstSize, std::int32_t channels, std::int32_t* bufferSize)
{
    DETAIL::ensureDispatch();
    using DETAIL::roundUp32;
    if (specMemory == nullptr || bufferSize == nullptr)
        return Status::nullPointer;
    if (dstSize.width == 0 || dstSize.height == 0)
        return Status::nothingToDo;
    const ResizeSpec* record = resizeSpecIn(specMemory);
    if (record->magic != resizeSpecMagic)
        return Status::badContext;
    if (channels != 1 && channels != 3 && channels != 4)
        return Status::badChannels;
    if (dstSize.width < 0 || dstSize.height < 0)
        return Status::sizeError;
    if (record->kind == 0)
        return Status::unsupportedMode;
    if (record->kind != DETAIL::kindNearest && record->kind != DETAIL::kindLinear)
        return Status::badContext;

    const std::int64_t w = std::min(dstSize.width, record->horizontal.dstSize);
    const std::int64_t h = std::min(dstSize.height, record->vertical.dstSize);
    std::int64_t size = roundUp32(4 * h) + roundUp32(4 * w) + 64;
    if (record->rowBufferPairs != 0)
        size += 2 * std::int64_t{record->rowBufferPairs} * roundUp32(4 * channels * w);
    if (size >= sizeLimit)
        return Status::sizeOverflow;
    *bufferSize = static_cast<std::int32_t>(size);
    if (dstSize.width > record->horizontal.dstSize || dstSize.height > record->vertical.dstSize)
        return Status::windowCut;
    return Status::ok;
}

namespace DETAIL {

std::int64_t specBytes(Size dst, int tableFactor)
{
    const std::int64_t bytes = tableFactor * 4 * (roundUp32(dst.width) + roundUp32(dst.height)) + headerBytes;
    return bytes >= sizeLimit ? -1 : bytes;
}

bool sourceWidthFits(std::int32_t srcWidth) { return 4 * std::int64_t{srcWidth} < sizeLimit; }

ResizeSpec* writeHeader(void* specMemory, std::int32_t kind, Size src, Size dst)
{
    const bool linear = kind == kindLinear;
    // The nearest initialiser leaves the fast-path word as the caller's memory had it.
    std::int32_t fastPath = 0;
    auto* place = reinterpret_cast<std::uint8_t*>(resizeSpecIn(specMemory));
    std::memcpy(&fastPath, place + offsetof(ResizeSpec, fastPath), sizeof fastPath);
    auto* record = new (place) ResizeSpec{};
    record->fastPath = fastPath;
    record->magic = resizeSpecMagic;
    record->kindCode = linear ? 7 : 13;
    record->kind = kind;
    record->reach = linear ? 1 : 0;
    record->rowBufferPairs = linear ? 1 : 0;
    record->antialiasing = 0;
    for (auto& side : record->sides)
        side = linear ? 1 : 0;

    auto axis = [](ResizeSpecAxis& a, std::int32_t s, std::int32_t d) {
        const std::int32_t g = std::gcd(s, d);
        a.srcSize = s;
        a.dstSize = d;
        a.srcReduced = s / g;
        a.dstReduced = d / g;
    };
    axis(record->vertical, src.height, dst.height);
    axis(record->horizontal, src.width, dst.width);

    auto* tables = reinterpret_cast<std::uint8_t*>(record + 1);
    record->vertical.indexes = reinterpret_cast<std::int32_t*>(tables);
    record->horizontal.indexes = record->vertical.indexes + dst.height;
    if (linear) {
        record->vertical.weights = reinterpret_cast<std::uint16_t*>(record->horizontal.indexes + dst.width);
        record->horizontal.weights = record->vertical.weights + dst.height;
        record->fastPath = 1;
    }
    return record;
}

Status prepareWindow(const std::uint8_t* src, const std::uint8_t* dst, const void* specMemory, void* buffer,
                     Point dstOffset, Size dstSize, std::int32_t kind, const ResizeSpec*& record,
                     Window& window)
{
    if (src == nullptr || dst == nullptr || specMemory == nullptr || buffer == nullptr)
        return Status::nullPointer;
    if (dstSize.width == 0 || dstSize.height == 0)
        return Status::nothingToDo;
    record = resizeSpecIn(specMemory);
    if (record->magic != resizeSpecMagic)
        return Status::badContext;
    if (dstSize.width < 0 || dstSize.height < 0)
        return Status::sizeError;
    const ResizeSpecAxis& vertical = record->vertical;
    const ResizeSpecAxis& horizontal = record->horizontal;
    if (dstOffset.x < 0 || dstOffset.y < 0 || dstOffset.x >= horizontal.dstSize ||
        dstOffset.y >= vertical.dstSize)
        return Status::offsetOutside;
    if (record->antialiasing != 0)
        return Status::unsupportedMode;
    if (record->kind != kind)
        return Status::badContext;

    window.x = dstOffset.x;
    window.y = dstOffset.y;
    window.width = std::min(dstSize.width, horizontal.dstSize - dstOffset.x);
    window.height = std::min(dstSize.height, vertical.dstSize - dstOffset.y);
    window.cut = dstSize.width > horizontal.dstSize || dstSize.height > vertical.dstSize;
    window.baseY = windowBase(vertical.srcReduced, vertical.dstReduced, window.y);
    window.baseX = windowBase(horizontal.srcReduced, horizontal.dstReduced, window.x);

    std::uint8_t* base = alignUp(buffer, 64);
    window.columnOffsets = reinterpret_cast<std::int32_t*>(base);
    window.rowOffsets = reinterpret_cast<std::int32_t*>(base + roundUp32(4 * std::int64_t{window.width}));
    if (kind == kindLinear) {
        auto* rows =
            base + roundUp32(4 * std::int64_t{window.width}) + roundUp32(4 * std::int64_t{window.height});
        const std::int64_t rowBufferBytes = roundUp32(16 * std::int64_t{window.width});
        window.rowBuffers[0] = reinterpret_cast<std::uint16_t*>(rows);
        window.rowBuffers[1] = reinterpret_cast<std::uint16_t*>(rows + rowBufferBytes);
    }
    // Locals, so that the stores cannot make the compiler read the bounds again.
    const std::int32_t* columns = horizontal.indexes + window.x;
    const std::int32_t* rows = vertical.indexes + window.y;
    std::int32_t* columnOffsets = window.columnOffsets;
    std::int32_t* rowOffsets = window.rowOffsets;
    const std::int32_t w = window.width, h = window.height, bx = window.baseX, by = window.baseY;
    for (std::int32_t j = 0; j < w; ++j)
        columnOffsets[j] = (columns[j] - bx) * 4;
    for (std::int32_t i = 0; i < h; ++i)
        rowOffsets[i] = rows[i] - by;
    return Status::ok;
}

}  // namespace DETAIL

}  // namespace VT::ImageResize

#include "common/CompositeKernels.h"

namespace VT::UIA::DETAIL {

namespace {

#include "common/PixelRules.inc"

template <class Rule> void eachPixel(const BlockJob& job, Rule rule)
{
    for (std::int32_t y = 0; y < job.height; ++y) {
        std::uint32_t* d = job.dst + y * job.dstStride;
        const std::uint32_t* s = job.src + y * job.srcStride;
        for (std::int32_t x = 0; x < job.width; ++x)
            d[x] = rule(s[x], d[x]);
    }
}

void blend(const BlockJob& job) { eachPixel(job, blendPixelRule); }

void dye(const BlockJob& job, std::uint32_t colour)
{
    eachPixel(job, [colour](std::uint32_t s, std::uint32_t d) { return dyePixelRule(s, d, colour); });
}

void copySimple(const BlockJob& job) { eachPixel(job, simplePixelRule); }

void copyOver(const BlockJob& job) { eachPixel(job, overPixelRule); }

template <class Rule> void eachTargetPixel(const BlockJob& job, Rule rule)
{
    for (std::int32_t y = 0; y < job.height; ++y) {
        std::uint32_t* d = job.dst + y * job.dstStride;
        for (std::int32_t x = 0; x < job.width; ++x)
            d[x] = rule(d[x]);
    }
}

void fillOver(const BlockJob& job, std::uint32_t colour)
{
    eachTargetPixel(job, [colour](std::uint32_t d) { return overPixelRule(colour, d); });
}

void fillSimple(const BlockJob& job, std::uint32_t colour)
{
    eachTargetPixel(job, [colour](std::uint32_t d) { return simpleColourRule(colour, d); });
}

void fillOpaque(const BlockJob& job, std::uint32_t colour)
{
    eachTargetPixel(job, [colour](std::uint32_t) { return colour; });
}

}  // namespace

const CompositeKernels portableCompositeKernels = {"portable", blend,    dye,        copySimple,
                                                   copyOver,   fillOver, fillSimple, fillOpaque};

}  // namespace VT::UIA::DETAIL

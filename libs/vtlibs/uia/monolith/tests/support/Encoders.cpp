#include "support/Encoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <lcms2.h>
#include <png.h>
#include <stdexcept>

namespace VT::UIA::test {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

// A fixture the encoders refuse is a fault of the test itself.
[[noreturn]] void pngFailed(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "PNG fixture not written: %s\n", message);
    std::abort();
}

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    std::fprintf(stderr, "JPEG fixture not written: %s\n", text);
    std::abort();
}

std::vector<std::uint8_t> saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size))
        throw std::runtime_error("profile not saved");
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

int blackToLightness(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    out[0] = static_cast<cmsUInt16Number>(65535 - in[3]);  // L* from 100 down to 0
    out[1] = 0x8080;                                       // a* = b* = 0
    out[2] = 0x8080;
    return TRUE;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const PngImage& image)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
    png_infop info = png_create_info_struct(png);
    {
        png_set_write_fn(png, &out, appendBytes, flush);
        if (image.idatSize > 0)
            png_set_compression_buffer_size(png, image.idatSize);
        png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                     image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette;
        for (const auto& c : image.palette)
            palette.push_back(png_color{c[0], c[1], c[2]});
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (!image.paletteAlpha.empty())
            png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()),
                         nullptr);
        if (image.transparent) {
            png_color_16 c{};
            c.gray = (*image.transparent)[0];
            c.red = (*image.transparent)[0];
            c.green = (*image.transparent)[1];
            c.blue = (*image.transparent)[2];
            png_set_tRNS(png, info, nullptr, 0, &c);
        }
        png_text text{};
        if (!image.comment.empty()) {
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<png_charp>("Comment");
            text.text = const_cast<png_charp>(image.comment.c_str());
            text.text_length = image.comment.size();
            png_set_text(png, info, &text, 1);
        }
        png_write_info(png, info);
        const std::size_t rowBytes = image.rows.size() / image.height;
        std::vector<png_bytep> rows;
        for (int y = 0; y < image.height; ++y)
            rows.push_back(const_cast<png_bytep>(image.rows.data()) + y * rowBytes);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const JpegImage& image)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegFailed;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    {
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(image.width);
        info.image_height = static_cast<JDIMENSION>(image.height);
        info.in_color_space = image.input;
        info.input_components = image.input == JCS_GRAYSCALE ? 1 : image.input == JCS_CMYK ? 4 : 3;
        jpeg_set_defaults(&info);
        jpeg_set_colorspace(&info, image.stored);
        jpeg_set_quality(&info, 100, TRUE);
        info.write_Adobe_marker = image.adobeMarker ? TRUE : FALSE;
        info.write_JFIF_header = FALSE;
        // Full-resolution chroma: the tests compare flat colours.
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        for (const auto& payload : image.app2)
            jpeg_write_marker(&info, JPEG_APP0 + 2, payload.data(), static_cast<unsigned>(payload.size()));
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * info.input_components;
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.samples.data()) + info.next_scanline * rowBytes;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
    }
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> iccMarker(int sequence, int count, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> payload(14);
    std::memcpy(payload.data(), "ICC_PROFILE", 12);
    payload[12] = static_cast<std::uint8_t>(sequence);
    payload[13] = static_cast<std::uint8_t>(count);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return payload;
}

std::vector<std::vector<std::uint8_t>> iccMarkers(const std::vector<std::uint8_t>& profile, int count)
{
    std::vector<std::vector<std::uint8_t>> markers;
    const std::size_t step = (profile.size() + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        const std::size_t from = std::min(profile.size(), i * step);
        const std::size_t to = std::min(profile.size(), from + step);
        markers.push_back(
            iccMarker(i + 1, count, std::vector<std::uint8_t>(profile.begin() + from, profile.begin() + to)));
    }
    return markers;
}

std::vector<std::uint8_t> linearRgbProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saveProfile(profile);
}

std::vector<std::uint8_t> blackOnlyCmykProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, blackToLightness, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, grid);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    return saveProfile(profile);
}

}  // namespace VT::UIA::test

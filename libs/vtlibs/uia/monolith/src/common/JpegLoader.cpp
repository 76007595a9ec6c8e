// JPEG files through libjpeg's 6.2 interface, fed from a stream; embedded ICC profiles are honoured
// through Little CMS.
#include "JpegLoader.h"

#include <csetjmp>
#include <cstring>
#include <lcms2.h>

#include "LoaderLimits.h"
#include "vt/gp/Storage.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {

bool readIccProfileFromMarkers(j_decompress_ptr decompressor, std::vector<std::uint8_t>& out)
{
    out.clear();
    constexpr unsigned headerSize = 14;  // "ICC_PROFILE\0", sequence number, count
    jpeg_saved_marker_ptr bySequence[256] = {};
    unsigned count = 0;
    for (jpeg_saved_marker_ptr m = decompressor->marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length <= 13 ||
            std::memcmp(m->data, "ICC_PROFILE\0", 12) != 0)
            continue;
        const unsigned sequence = m->data[12];
        const unsigned total = m->data[13];
        if (count == 0)
            count = total;
        else if (total != count)
            return false;
        if (sequence == 0 || sequence > count || bySequence[sequence] != nullptr)
            return false;
        bySequence[sequence] = m;
    }
    if (count == 0)
        return false;
    for (unsigned s = 1; s <= count; ++s) {
        const jpeg_saved_marker_ptr m = bySequence[s];
        if (m == nullptr) {
            out.clear();
            return false;
        }
        if (m->data_length > headerSize)
            out.insert(out.end(), m->data + headerSize, m->data + m->data_length);
    }
    return !out.empty();
}

namespace {

struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;  // right after the manager, where the handler finds it
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

struct StreamSource {
    jpeg_source_mgr mgr;
    GP::Stream* stream;
    JOCTET buffer[512];
};

void initSource(j_decompress_ptr info)
{
    info->src->next_input_byte = nullptr;
    info->src->bytes_in_buffer = 0;
}

// No byte left: libjpeg suspends, and the decoding call returns unfinished, which fails the load.
boolean fillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<StreamSource*>(info->src);
    const std::uint32_t n = source->stream->readBytes(source->buffer, sizeof source->buffer);
    if (n == 0)
        return FALSE;
    source->mgr.next_input_byte = source->buffer;
    source->mgr.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<StreamSource*>(info->src);
    const auto n = static_cast<std::size_t>(count);
    if (n <= source->mgr.bytes_in_buffer) {
        source->mgr.next_input_byte += n;
        source->mgr.bytes_in_buffer -= n;
        return;
    }
    const std::size_t rest = n - source->mgr.bytes_in_buffer;
    source->mgr.next_input_byte = nullptr;
    source->mgr.bytes_in_buffer = 0;
    if (GP::IStorage* storage = source->stream->getStorage())
        storage->seek(static_cast<std::int64_t>(rest), GP::IStorage::originCurrent);
}

void termSource(j_decompress_ptr) {}

// What the decoder owns, released whatever way the decoding ends; it lives outside the frame that
// libjpeg long-jumps into.
struct JpegState {
    jpeg_decompress_struct info;
    ErrorManager errors;
    StreamSource source;
    bool created = false;
    std::vector<std::uint8_t> profileBytes;
    std::vector<JSAMPLE> row;
    cmsHPROFILE inputProfile = nullptr;
    cmsHPROFILE srgb = nullptr;
    cmsHTRANSFORM transform = nullptr;

    ~JpegState()
    {
        if (transform != nullptr)
            cmsDeleteTransform(transform);
        if (srgb != nullptr)
            cmsCloseProfile(srgb);
        if (inputProfile != nullptr)
            cmsCloseProfile(inputProfile);
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

enum class Repack { grey, rgb, cmyk, transform };

std::uint8_t multiply255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

void repackRow(Repack how, bool inverted, const JSAMPLE* in, std::uint8_t* out, JDIMENSION width)
{
    switch (how) {
    case Repack::grey:
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 0xFF;
        }
        break;
    case Repack::rgb:
        for (JDIMENSION x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0xFF;
        }
        break;
    case Repack::cmyk:
        // Without a profile: red = (1 - cyan) (1 - black), and so on. Files with an Adobe marker
        // store the inks inverted, which is already the (1 - ink) form.
        for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 4) {
            unsigned c = in[0], m = in[1], y = in[2], k = in[3];
            if (!inverted) {
                c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            }
            out[0] = multiply255(y, k);
            out[1] = multiply255(m, k);
            out[2] = multiply255(c, k);
            out[3] = 0xFF;
        }
        break;
    case Repack::transform:
        break;
    }
}

// Everything libjpeg can long-jump out of runs here, with plain locals only.
bool decode(JpegState& s, GP::Stream& stream, Picture& picture)
{
    if (setjmp(s.errors.jump))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.source.mgr.init_source = initSource;
    s.source.mgr.fill_input_buffer = fillInputBuffer;
    s.source.mgr.skip_input_data = skipInputData;
    s.source.mgr.resync_to_restart = jpeg_resync_to_restart;
    s.source.mgr.term_source = termSource;
    s.source.mgr.next_input_byte = nullptr;
    s.source.mgr.bytes_in_buffer = 0;
    s.source.stream = &stream;
    s.info.src = &s.source.mgr;
    jpeg_save_markers(&s.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!DETAIL::pictureSizeAllowed(s.info.image_width, s.info.image_height))
        return false;

    Repack how = Repack::rgb;
    bool useProfile = false;
    cmsUInt32Number space = 0;
    const bool inverted = s.info.saw_Adobe_marker != 0;
    switch (s.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.info.out_color_space = JCS_GRAYSCALE;
        how = Repack::grey;
        break;
    case JCS_RGB:
        s.info.out_color_space = JCS_RGB;
        useProfile = true;
        space = PT_RGB;
        break;
    case JCS_YCbCr:
        s.info.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.info.out_color_space = JCS_CMYK;
        how = Repack::cmyk;
        useProfile = true;
        space = PT_CMYK;
        break;
    default:
        return false;
    }
    if (useProfile && readIccProfileFromMarkers(&s.info, s.profileBytes)) {
        s.inputProfile =
            cmsOpenProfileFromMem(s.profileBytes.data(), static_cast<cmsUInt32Number>(s.profileBytes.size()));
        if (s.inputProfile == nullptr)
            return false;
        if (_cmsLCMScolorSpace(cmsGetColorSpace(s.inputProfile)) != static_cast<int>(space))
            return false;
        s.srgb = cmsCreate_sRGBProfile();
        if (s.srgb == nullptr)
            return false;
        const cmsUInt32Number format = COLORSPACE_SH(space) | CHANNELS_SH(s.info.num_components) |
                                       BYTES_SH(1) | (space == PT_CMYK && inverted ? FLAVOR_SH(1) : 0);
        s.transform = cmsCreateTransform(s.inputProfile, format, s.srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        if (s.transform == nullptr)
            return false;
        how = Repack::transform;
    }

    s.info.do_fancy_upsampling = FALSE;
    s.info.do_block_smoothing = FALSE;
    if (jpeg_start_decompress(&s.info) == FALSE)
        return false;
    const JDIMENSION width = s.info.output_width;
    if (!picture.resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(s.info.output_height),
                        true))
        return false;
    s.row.resize(static_cast<std::size_t>(s.info.output_components) * width);
    auto* pixels = reinterpret_cast<std::uint8_t*>(picture.getPixels());
    for (JDIMENSION y = 0; y < s.info.output_height; ++y) {
        JSAMPROW rows[1] = {s.row.data()};
        if (jpeg_read_scanlines(&s.info, rows, 1) != 1)
            return false;
        std::uint8_t* out = pixels + static_cast<std::size_t>(y) * width * 4;
        if (how == Repack::transform) {
            // The transform writes blue, green and red only.
            std::memset(out, 0xFF, static_cast<std::size_t>(width) * 4);
            cmsDoTransform(s.transform, s.row.data(), out, width);
        } else {
            repackRow(how, inverted, s.row.data(), out, width);
        }
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

}  // namespace

bool loadJpeg(Picture& picture, GP::Stream& stream, bool detectTransparency)
{
    JpegState state;
    state.info.err = jpeg_std_error(&state.errors.mgr);
    state.errors.mgr.error_exit = onError;
    state.errors.mgr.output_message = onMessage;
    if (!decode(state, stream, picture))
        return false;
    if (detectTransparency)
        picture.setHasTransparency(false);
    return true;
}

}  // namespace VT::UIA

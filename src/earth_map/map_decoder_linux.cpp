// JPEG through libjpeg-turbo and PNG through libpng, row by row into one buffer. Both report a
// fault by calling back, and the callbacks jump back here: nothing between the jump and its
// landing owns anything but what the landing frees.

// jpeglib.h takes size_t and FILE as given.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "earth_map/map_decoder.h"

namespace {

// ---- JPEG --------------------------------------------------------------------------------------

struct JpegFault {
    jpeg_error_mgr manager{};
    std::jmp_buf landing{};
    bool cut = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void jpegFails(j_common_ptr jpeg) {
    auto* fault = reinterpret_cast<JpegFault*>(jpeg->err);
    (*jpeg->err->format_message)(jpeg, fault->message);
    std::longjmp(fault->landing, 1);
}

// A warning is corrupt data that libjpeg would decode on past, filling what it lost with grey, or
// the file's end coming early: a broken map either way.
void jpegWarns(j_common_ptr jpeg, int level) {
    if (level >= 0) return;  // trace messages
    auto* fault = reinterpret_cast<JpegFault*>(jpeg->err);
    fault->cut = jpeg->err->msg_code == JWRN_JPEG_EOF;
    (*jpeg->err->format_message)(jpeg, fault->message);
    std::longjmp(fault->landing, 1);
}

// What the decoder keeps besides the pixels: a progressive or many-scan file's coefficients, two
// bytes each for the whole image, in rows of blocks of each component's sampling.
long long coefficientBytes(const jpeg_decompress_struct& jpeg) {
    if (jpeg.progressive_mode == FALSE && jpeg.comps_in_scan == jpeg.num_components) return 0;
    long long bytes = 0;
    for (int i = 0; i < jpeg.num_components; ++i) {
        const jpeg_component_info& component = jpeg.comp_info[i];
        const long long sampling = component.v_samp_factor;
        const long long rows = (component.height_in_blocks + sampling - 1) / sampling * sampling;
        bytes += static_cast<long long>(component.width_in_blocks) * rows * DCTSIZE2 * 2;
    }
    return bytes;
}

// CMYK to RGB, the four samples of a pixel as libjpeg gives them: Adobe's files (most of them)
// store each inverted.
void rgbOfCmyk(const unsigned char* cmyk, int width, bool inverted, unsigned char* rgb) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int black = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int ink = inverted ? cmyk[channel] : 255 - cmyk[channel];
            rgb[channel] = static_cast<unsigned char>((ink * black + 127) / 255);
        }
    }
}

MapRead decodeJpeg(std::FILE* file, EarthMap* map, const Progress& progress) {
    jpeg_decompress_struct jpeg{};
    JpegFault fault;
    jpeg.err = jpeg_std_error(&fault.manager);
    fault.manager.error_exit = jpegFails;
    fault.manager.emit_message = jpegWarns;
    unsigned char* volatile pixels = nullptr;
    unsigned char* volatile cmykRow = nullptr;
    if (setjmp(fault.landing) != 0) {
        jpeg_destroy_decompress(&jpeg);
        std::free(pixels);
        std::free(cmykRow);
        if (fault.cut || std::feof(file) != 0) return mapFailure(MapReadResult::cutShort);
        return mapFailure(MapReadResult::broken, fault.message);
    }
    jpeg_create_decompress(&jpeg);
    jpeg.mem->max_memory_to_use = MAX_DECODER_BYTES;
    jpeg_stdio_src(&jpeg, file);
    jpeg_read_header(&jpeg, TRUE);
    const long long keeps = coefficientBytes(jpeg);
    if (keeps > MAX_DECODER_BYTES) {
        const std::string claims =
            std::string(jpeg.progressive_mode != FALSE ? "a progressive JPEG"
                                                       : "a JPEG of many scans") +
            " of " + std::to_string(jpeg.image_width) + " x " + std::to_string(jpeg.image_height) +
            " pixels";
        jpeg_destroy_decompress(&jpeg);
        return mapFailure(MapReadResult::pastBounds,
                          claims + ", whose decoder would take " + std::to_string(keeps >> 20) +
                              " MiB, more than the " + std::to_string(MAX_DECODER_BYTES >> 20) +
                              " MiB it may have");
    }
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&jpeg);
    const int width = static_cast<int>(jpeg.output_width);
    const int height = static_cast<int>(jpeg.output_height);
    pixels = allocatePixels(width, height);
    if (cmyk)
        cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 4));
    if (pixels == nullptr || (cmyk && cmykRow == nullptr)) {
        jpeg_destroy_decompress(&jpeg);
        std::free(pixels);
        std::free(cmykRow);
        return mapTooLarge(width, height);
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    while (jpeg.output_scanline < jpeg.output_height) {
        unsigned char* out = pixels + jpeg.output_scanline * stride;
        JSAMPROW row = cmyk ? cmykRow : out;
        jpeg_read_scanlines(&jpeg, &row, 1);
        if (cmyk) rgbOfCmyk(cmykRow, width, jpeg.saw_Adobe_marker != 0, out);
        if (progress && jpeg.output_scanline % 64 == 0) {
            progress(static_cast<double>(jpeg.output_scanline) / height);
        }
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    std::free(cmykRow);
    return mapOf(width, height, pixels, map);
}

// ---- PNG ---------------------------------------------------------------------------------------

struct PngFault {
    std::jmp_buf landing{};
    std::string message;
};

void pngFails(png_structp png, png_const_charp message) {
    auto* fault = static_cast<PngFault*>(png_get_error_ptr(png));
    fault->message = message;
    std::longjmp(fault->landing, 1);
}

void pngWarns(png_structp /*png*/, png_const_charp /*message*/) {}

MapRead decodePng(std::FILE* file, EarthMap* map, const Progress& progress) {
    PngFault fault;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &fault, pngFails, pngWarns);
    if (png == nullptr) return mapFailure(MapReadResult::outOfMemory);
    png_infop info = png_create_info_struct(png);
    unsigned char* volatile pixels = nullptr;
    if (setjmp(fault.landing) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(pixels);
        if (std::feof(file) != 0) return mapFailure(MapReadResult::cutShort);
        return mapFailure(MapReadResult::broken, fault.message);
    }
    if (info == nullptr) png_error(png, "out of memory");
    png_init_io(png, file);
    // libpng's own limit on a side is a million pixels; the caller's memory is the real one.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // Whatever it holds, as 8-bit RGB: palettes and grey expanded, alpha and the low byte of 16
    // bits dropped.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3) {
        png_error(png, "not RGB after expansion");
    }
    pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return mapTooLarge(width, height);
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, pixels + static_cast<std::size_t>(y) * stride, nullptr);
            if (progress && y % 64 == 0)
                progress((pass + static_cast<double>(y) / height) / passes);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return mapOf(width, height, pixels, map);
}

}  // namespace

MapRead decodeMap(std::FILE* file, MapFormat format, EarthMap* map, const Progress& progress) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return mapFailure(MapReadResult::broken);
    return format == MapFormat::jpeg ? decodeJpeg(file, map, progress)
                                     : decodePng(file, map, progress);
}

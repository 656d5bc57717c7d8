/*
 * Draws text as a QR code in an 8-bit grey bitmap and packs such a bitmap into PNG bytes in
 * memory. The two steps are separate: make_qr_image yields a square QrImage, 0 for dark and 255
 * for light, row after row, and encode_png takes any image of that shape. Both report failure as
 * an empty optional. The libpng callbacks in between collect output in a string and turn library
 * errors into a jump back to write_png.
 */
#include "telemetry_server/qr_code.h"

#include <png.h>
#include <qrencode.h>

#include <memory>

namespace velmora {

std::optional<QrImage> make_qr_image(const std::string& text, int module_pixels, int quiet_zone) {
    if (module_pixels <= 0 || quiet_zone < 0) return std::nullopt;
    // Version 0 asks for the smallest symbol that fits; level M is the usual default.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return std::nullopt;

    // The quiet zone counts on both sides: a 21-module symbol with a zone of 2 and 5 pixels per
    // module gives (21 + 4) * 5 = 125 pixels a side.
    const int modules = code->width + 2 * quiet_zone;
    QrImage image;
    image.size = modules * module_pixels;
    // Starts all light, so only dark modules need painting and the quiet zone is already done.
    image.pixels.assign(static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size), 255);
    for (int my = 0; my < code->width; ++my) {
        for (int mx = 0; mx < code->width; ++mx) {
            // Bit 0 of each byte tells whether the module is dark.
            if ((code->data[my * code->width + mx] & 1) == 0) continue;
            // Shifts the module past the border: with a zone of 2 and 5 pixels per module, column
            // 0 covers pixels 10 to 14.
            const int x0 = (mx + quiet_zone) * module_pixels;
            const int y0 = (my + quiet_zone) * module_pixels;
            for (int y = y0; y < y0 + module_pixels; ++y) {
                auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.size;
                std::fill(row + x0, row + x0 + module_pixels, std::uint8_t{0});
            }
        }
    }
    return image;
}

namespace {

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Given explicitly because libpng replaces a null flush function with a default that expects a
// FILE pointer.
void flush_nothing(png_structp) {}

// Must not return to libpng; the jump lands in the setjmp branch of write_png.
[[noreturn]] void raise_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignore_png_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; this frame holds no object with a destructor, so the jump
// skips nothing that needs cleaning up.
bool write_png(const QrImage& image, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, raise_png_error,
                                              ignore_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp yields 0 on the first pass and 1 after an error. It has to come before the writing
    // calls below, which may jump here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_to_string, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.size), static_cast<png_uint_32>(image.size),
                 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.size; ++y) {
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.size));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<std::string> encode_png(const QrImage& image) {
    // write_png reads size rows of size bytes without checking, so the buffer must match exactly.
    if (image.size <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size)) {
        return std::nullopt;
    }
    std::string out;
    if (!write_png(image, out)) return std::nullopt;
    return out;
}

}  // namespace velmora

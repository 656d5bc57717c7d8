#pragma once
// QR codes of the server's address, as pixels and as PNG bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A square 8-bit grey image: 0 for a dark module, 255 for the light background.
struct QrImage {
    int size = 0;                       // pixels per side
    std::vector<std::uint8_t> pixels;   // size * size, row by row
};

// The encoder's own settings, used where no others are asked for.
inline constexpr int kQrDefaultModulePixels = 10;
inline constexpr int kQrDefaultQuietZone = 4;  // modules

// The smallest QR symbol that holds `text`, `module_pixels` per module and a light quiet zone
// `quiet_zone` modules wide on every side; nullopt when the text cannot be encoded.
std::optional<QrImage> make_qr_image(const std::string& text,
                                     int module_pixels = kQrDefaultModulePixels,
                                     int quiet_zone = kQrDefaultQuietZone);

// The image as a greyscale PNG file in memory; nullopt when PNG writing fails.
std::optional<std::string> encode_png(const QrImage& image);

}  // namespace velmora

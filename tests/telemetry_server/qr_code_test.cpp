// QR codes of the server's address, read back with a real decoder (zbarimg).

#include <gtest/gtest.h>

#include <boost/asio/ip/address_v4.hpp>
#include <cstdio>

#include "raw_http_client.h"
#include "server_fixture.h"
#include "telemetry_server/local_ip.h"
#include "telemetry_server/qr_code.h"

namespace velmora {
namespace {

using testing::ServerTest;

// The text zbarimg reads from a PNG file.
std::string decode_png(const std::string& png, const std::filesystem::path& folder) {
    const auto file = folder / "code.png";
    testing::write_file(file, png);
    const std::string command = "zbarimg --raw -q '" + file.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "<zbarimg did not start>";
    std::string out;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST_F(ServerTest, TabImageEncodesTheUrlWithFivePixelModulesAndATwoModuleQuietZone) {
    const auto port = start_server();
    const auto [image, url] = server->get_qr_image();
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(port));
    ASSERT_GT(image.size, 0);
    EXPECT_EQ(image.size % 5, 0);
    // Quiet zone light, the finder pattern's corner dark right after it.
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[9 * image.size + 9], 255);
    EXPECT_EQ(image.pixels[10 * image.size + 10], 0);
    // The smallest symbol: 21 characters need version 2 (25 modules) at level M.
    EXPECT_EQ(image.size, (25 + 4) * 5);
    const auto png = encode_png(image);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(decode_png(*png, root), url);
}

TEST_F(ServerTest, QrRouteServesAPngOfTheStandardAddress) {
    const auto port = start_server();
    const auto r = testing::get(port, "/qr");
    ASSERT_EQ(r.status_line, "HTTP/1.0 200 OK");
    EXPECT_EQ(r.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The route names port 8089 whatever port this server listens on.
    EXPECT_EQ(decode_png(r.body, root), "http://127.0.0.1:8089");
}

TEST(LocalIp, AnIPv4AddressOrTheLoopbackFallback) {
    EXPECT_EQ(get_local_ip("not an address"), "127.0.0.1");
    EXPECT_EQ(get_local_ip("127.0.0.1"), "127.0.0.1");
    boost::system::error_code ec;
    boost::asio::ip::make_address_v4(get_local_ip(), ec);
    EXPECT_FALSE(ec) << get_local_ip();
}

TEST(QrImage, TextTooLongForAnySymbolGivesNoImage) {
    EXPECT_FALSE(make_qr_image(std::string(8000, 'x')).has_value());
    EXPECT_FALSE(encode_png(QrImage{}).has_value());
}

}  // namespace
}  // namespace velmora

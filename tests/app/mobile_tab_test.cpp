// The Phone Live Monitor tab in the real window, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <random>

#include "dialogs.h"
#include "style.h"
#include "tabs/mobile_tab.h"
#include "velmora_app.h"

namespace velmora {
namespace {

// Opens the main window on its phone tab and checks what the tab says about the telemetry server,
// both when it runs and when its port is taken. Each test builds its window with `make_window`,
// choosing the port, after `SetUp` has made a private data folder and begun recording message
// boxes. The window is local to the test and so is destroyed before `TearDown` removes the folder.
// The program's own `main` is here too and creates the application object before a test can create
// a widget.
class MobileTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("velmora_mobile_tab_" + std::to_string(rd()));
        paths.data_dir = root / "Velmora";
        paths.config_file = paths.data_dir / "config.json";
        paths.logs_dir = paths.data_dir / "logs";
        std::filesystem::create_directories(paths.logs_dir);
        dialogs::start_recording();
        dialogs::clear_shown_boxes();
    }
    void TearDown() override {
        dialogs::stop_recording();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(root, ec);
    }
    std::unique_ptr<VelmoraApp> make_window(std::uint16_t port) {
        AppServices services = default_app_services(paths);
        services.telemetry_port = port;
        services.telemetry_settings.bind_address = "127.0.0.1";
        services.telemetry_settings.route_probe_address = "127.0.0.1";
        auto window = std::make_unique<VelmoraApp>(std::move(services));
        window->resize(1260, 890);
        window->tabview->setCurrentIndex(1);
        return window;
    }

    std::filesystem::path root;
    AppPaths paths;
};

TEST_F(MobileTabTest, ShowsTheAddressAndItsQrCodeAndCopiesTheAddress) {
    auto window = make_window(0);
    ASSERT_TRUE(window->telemetry_server->is_running());
    // Port 0 lets the system pick a free port, so the number has to be read back from the running
    // server.
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(window->telemetry_server->port());
    EXPECT_EQ(window->mobile_tab->url(), url);

    auto* url_label = window->tab_mobile->findChild<QLabel*>("lbl_mobile_url");
    ASSERT_NE(url_label, nullptr);
    EXPECT_EQ(url_label->text(), "Direct URL: " + url);
    auto* qr = window->tab_mobile->findChild<QLabel*>("lbl_qr_code");
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->pixmap().size(), QSize(240, 240));
    // The status line exists only when there is something to report; with a running server the
    // label is not created at all.
    EXPECT_EQ(window->tab_mobile->findChild<QLabel*>("lbl_server_status"), nullptr);

    window->show();
    QApplication::processEvents();
    window->tab_mobile->grab().save("/tmp/velmora_mobile_tab.png");

    // Puts a known other text in the clipboard, so the check after the click cannot pass on
    // something left there earlier.
    QGuiApplication::clipboard()->setText("something else");
    auto* copy = window->tab_mobile->findChild<QPushButton*>("btn_copy_url");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->size(), QSize(200, 34));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    ASSERT_EQ(dialogs::shown_boxes().size(), 1u);
    EXPECT_EQ(dialogs::shown_boxes()[0].kind, dialogs::Kind::information);
    EXPECT_EQ(dialogs::shown_boxes()[0].title, "Copied");
    EXPECT_EQ(dialogs::shown_boxes()[0].text, "Copied " + url + " to clipboard!");
}

TEST_F(MobileTabTest, SaysInOneLineThatTheServerIsOffWhenItsPortIsTaken) {
    // This server takes a free port first and stays alive to the end of the test, so the window
    // asked to use the same port and address cannot bind it.
    TelemetryServerSettings holder_settings;
    holder_settings.bind_address = "127.0.0.1";
    LocalTelemetryServer holder(0, holder_settings);
    holder.start();
    ASSERT_TRUE(holder.is_running());

    auto window = make_window(holder.port());
    EXPECT_FALSE(window->telemetry_server->is_running());
    auto* line = window->tab_mobile->findChild<QLabel*>("lbl_server_status");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(),
              QStringLiteral("⚠️ The phone server is not running: port %1 is in use.").arg(holder.port()));
    EXPECT_FALSE(line->text().contains('\n'));
    window->show();
    QApplication::processEvents();
    window->tab_mobile->grab().save("/tmp/velmora_mobile_tab_port_in_use.png");
}

}  // namespace
}  // namespace velmora

// The application lives on main's stack, so it is gone before Qt's own statics are.
int main(int argc, char** argv) {
    // Headless wherever it runs, listing the tests included.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin in this constructor, so the variable must be set before it. A
    // value already in the environment wins. Qt keeps references to argc and argv, which therefore
    // have to outlive the application object, as main's parameters do.
    QApplication app(argc, argv);
    velmora::style::apply_dark_theme(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

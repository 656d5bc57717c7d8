// The drive cards and the storage benchmarks driven through the real window, offscreen, with a
// stand-in lsblk listing three drives whose mount points are temporary folders.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "dialogs.h"
#include "gui_fixture.h"
#include "style.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"
#include "tabs/drive_cards.h"
#include "tabs/tester_tab.h"
#include "velmora_app.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Qt allows one application object per process, so the first test creates it and later ones reuse
// it. QApplication keeps a reference to argc and uses argv, so both must live as long as it does,
// hence the statics.
void ensure_application() {
    static int argc = 1;
    static char name[] = "storage_console_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        auto* app = new QApplication(argc, argv);
        style::apply_dark_theme(*app);
    }
}

// One device entry for the lsblk JSON. The values are inserted without escaping, so a quote or
// backslash in a name or path would break the document.
std::string lsblk_disk(const std::string& name, const std::string& model, const fs::path& mount) {
    return R"({"name": ")" + name + R"(", "type": "disk", "model": ")" + model +
           R"(", "rota": false, "tran": "nvme", "mountpoints": [")" + mount.string() +
           R"("], "fssize": 1073741824, "fsavail": 536870912, "label": ")" + name + R"("})";
}

// A test first starts a window, then installs its seams, since these need the running app, then
// clicks and waits for the worker. The card helpers take the short folder names "a", "b" and "c".
class StorageConsole : public ::testing::Test {
  protected:
    void start_window(const std::string& lsblk_script) {
        ensure_application();
        tools.add("lsblk", lsblk_script);
        tools.add("smartctl", "exit 2");
        AppPaths paths{dir.path() / "data", dir.path() / "data" / "config.json",
                       dir.path() / "data" / "logs"};
        fs::create_directories(paths.logs_dir);
        AppServices services = default_app_services(paths);
        services.telemetry_port = 0;
        app = std::make_unique<VelmoraApp>(services);
        dialogs::start_recording();
        // Clears earlier boxes, so that a test counts only those it caused itself.
        dialogs::clear_shown_boxes();
        app->resize(1260, 890);
        app->tabview->setCurrentIndex(2);
        app->show();
    }

    void start_with_three_drives() {
        for (const char* m : {"a", "b", "c"}) fs::create_directories(dir.path() / m);
        const std::string json = R"({"blockdevices": [)" +
                                 lsblk_disk("fakea", "Disk A", dir.path() / "a") + "," +
                                 lsblk_disk("fakeb", "Disk B", dir.path() / "b") + "," +
                                 lsblk_disk("fakec", "Disk C", dir.path() / "c") + "]}";
        std::ofstream(dir.path() / "lsblk.json") << json;
        start_window("cat '" + (dir.path() / "lsblk.json").string() + "'");
    }

    // Every benchmark writes into "VelmoraTemp" under its drive's mount point and reads back at a
    // fixed 500 MB/s; `on_folder` runs on the test thread as each benchmark chooses its folder.
    void use_seams(std::function<void(const DriveInfo&)> on_folder = {}) {
        // Each call hands over a fresh set of options, so calling again without a function removes
        // the earlier hook.
        StorageBenchmarkOptions options;
        options.data_folder = app->services.paths.data_dir;
        // The function is captured by value because the benchmark calls it after use_seams has
        // returned. It may be empty, which is checked before the call.
        options.folder_for_drive = [on_folder](const DriveInfo& d) {
            if (on_folder) on_folder(d);
            return fs::path(d.path) / "VelmoraTemp";
        };
        // The score must not depend on how fast the build machine's disk is at the moment.
        options.read_speed_seam = [](double) { return 500.0; };
        app->tester->set_storage_options(options);
    }

    void TearDown() override {
        // The order matters: the worker is told to stop and waited for while the window it reports
        // to still exists, pending work is drained, and only then is the window destroyed.
        if (app && app->active_test_thread) {
            app->tester->stop();
            EXPECT_TRUE(app->active_test_thread->wait_for(30.0));
        }
        if (app) drain();
        app.reset();
        dialogs::stop_recording();
    }

    bool wait_until(const std::function<bool()>& done, double seconds = 30.0) {
        return testing::wait_until(done, seconds);
    }
    void drain() { testing::drain(*app); }
    // Waits for the worker to end and then drains, so that the checks see what it left for the
    // window. A time-out leaves only this helper, and the calling test carries on with its own
    // checks.
    void run_until_thread_ends() {
        ASSERT_TRUE(wait_until(
            [this] { return app->active_test_thread && !app->active_test_thread->running(); }));
        drain();
    }

    const DriveCardWidgets& card(const std::string& mount) {
        // Cards are keyed by the full mount path, and at() throws if no such drive was listed.
        return app->drive_cards_view->drive_cards.at((dir.path() / mount).string());
    }
    // A card starts with dashes for the speeds and a score of 65%, a value that differs from the
    // 60% after a benchmark, so the score alone shows whether a card was touched.
    bool untouched(const std::string& mount) {
        return card(mount).lbl_write->text() == "Write: -- MB/s" &&
               card(mount).lbl_read->text() == "Read:  -- MB/s" &&
               card(mount).lbl_score->text() == "65%";
    }
    // The score of 60% also relies on the fixed read speed, as a slow reading would lower it.
    bool updated(const std::string& mount) {
        return card(mount).lbl_write->text().startsWith("Write: ") && !untouched(mount) &&
               card(mount).lbl_score->text() == "60%";  // health "Unknown" scores 60
    }
    QString title() { return app->findChild<QLabel*>("lbl_graphical_title")->text(); }

    testing::TempDir dir;
    testing::FakeToolsOnPath tools;
    std::unique_ptr<VelmoraApp> app;
};

TEST_F(StorageConsole, DiscoveredDrivesFillTheContainerAtStartUp) {
    start_with_three_drives();
    ASSERT_EQ(app->available_drives.size(), 3u);
    EXPECT_EQ(app->available_drives[1].name, "Disk B");
    auto* container = app->findChild<QScrollArea*>("drives_container");
    ASSERT_NE(container, nullptr);
    // One button per card, so this count would also reveal a card that was drawn twice.
    EXPECT_EQ(container->findChildren<QPushButton*>().size(), 3);
    EXPECT_EQ(card("b").btn_run->text(),
              QString::fromStdString("Benchmark " + (dir.path() / "b").string()));
    app->grab().save("/tmp/velmora_storage_console.png");
}

TEST_F(StorageConsole, FailedDiscoveryShowsTheReasonInsteadOfInventedDrives) {
    start_window("exit 1");
    EXPECT_TRUE(app->available_drives.empty());
    EXPECT_TRUE(app->drive_cards_view->drive_cards.empty());
    auto* line = app->findChild<QLabel*>("lbl_no_drives");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(),
              "No drives could be listed: lsblk failed: the command exited with status 1");
    // The full run then skips its storage step.
    EXPECT_EQ(app->_full_run_storage_step()(), std::nullopt);
}

TEST_F(StorageConsole, ACardsButtonBenchmarksThatDriveAndUpdatesOnlyItsCard) {
    start_with_three_drives();
    use_seams();
    // The click only starts the run, so nothing can be checked until the worker has ended.
    card("b").btn_run->click();
    run_until_thread_ends();
    EXPECT_TRUE(updated("b")) << card("b").lbl_write->text().toStdString();
    EXPECT_TRUE(card("b").lbl_write->styleSheet().contains("#81D4FA"));
    EXPECT_TRUE(card("b").lbl_score->styleSheet().contains("#FF9800"));
    EXPECT_TRUE(untouched("a"));
    EXPECT_TRUE(untouched("c"));
    EXPECT_EQ(title(), QString::fromStdString(
                           "Status: Drive Verified: " + (dir.path() / "b").string() + " (Disk B)"));
    EXPECT_FALSE(fs::exists(dir.path() / "b" / "VelmoraTemp" / kSpeedTestFileName));
}

TEST_F(StorageConsole, DriveButtonsAreBusyWhileATestRuns) {
    start_with_three_drives();
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    // The worker reports that it is inside and is then held there, which guarantees that the later
    // clicks fall in the middle of a benchmark and not before or after it.
    use_seams([&](const DriveInfo&) {
        inside = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    card("a").btn_run->click();
    ASSERT_TRUE(wait_until([&] { return inside.load(); }));
    card("c").btn_run->click();
    app->findChild<QPushButton*>("btn_benchmark_all_drives")->click();
    // Two refused clicks give two boxes: one from the other card and one from the button for all
    // drives.
    ASSERT_EQ(dialogs::shown_boxes().size(), 2u);
    for (const auto& box : dialogs::shown_boxes()) {
        EXPECT_EQ(box.title, "Busy");
        EXPECT_EQ(box.text, "A benchmark is already running. Please wait or click Abort.");
    }
    // The worker has to be let go before waiting for it, or the wait would run into its time-out.
    release = true;
    run_until_thread_ends();
    EXPECT_TRUE(updated("a"));
    EXPECT_TRUE(untouched("c"));
}

// Drive a finishes, b is stopped part way and c is never reached, so only the first card may
// change.
TEST_F(StorageConsole, AllDrivesRunAbortedInTheMiddleThenRunAgain) {
    start_with_three_drives();
    const std::string second = (dir.path() / "b").string();
    // Abort as the second drive's benchmark chooses its folder: its write phase then ends at
    // its first check of the flag.
    use_seams([this, second](const DriveInfo& d) {
        if (d.path == second) app->tester->stop();
    });
    app->findChild<QPushButton*>("btn_benchmark_all_drives")->click();
    run_until_thread_ends();
    EXPECT_TRUE(updated("a"));
    EXPECT_TRUE(untouched("b"));
    EXPECT_TRUE(untouched("c"));
    EXPECT_NE(title(), "Status: All Drives Benchmarked");  // no closing step
    // The stop request is still set after the run has ended, so the second run below can finish
    // only if starting it clears the request.
    EXPECT_TRUE(app->tester->stop_requested());
    EXPECT_FALSE(fs::exists(dir.path() / "b" / "VelmoraTemp" / kSpeedTestFileName));

    // After the abort the same button still benchmarks every drive and closes the run.
    use_seams();
    app->findChild<QPushButton*>("btn_benchmark_all_drives")->click();
    run_until_thread_ends();
    // Covers the drive that was interrupted and the one never reached, as well as the one already
    // measured.
    for (const char* m : {"a", "b", "c"}) EXPECT_TRUE(updated(m)) << m;
    EXPECT_EQ(title(), "Status: All Drives Benchmarked");
    EXPECT_EQ(app->findChild<QLabel*>("lbl_graphical_detail")->text(),
              "Completed write/read speed and SMART health analysis across all attached drives.");
}

// Here the step is called directly and returns its result, with no worker to wait for. The title
// reports the drive, but the card keeps its starting texts, unlike after a click on the card's own
// button.
TEST_F(StorageConsole, FullRunStorageStepBenchmarksTheFirstDriveAndLeavesItsCard) {
    start_with_three_drives();
    use_seams();
    const StorageStep step = app->_full_run_storage_step();
    EXPECT_EQ(step(), std::optional<bool>(true));
    drain();
    EXPECT_EQ(title(), QString::fromStdString(
                           "Status: Drive Verified: " + (dir.path() / "a").string() + " (Disk A)"));
    EXPECT_TRUE(untouched("a"));
}

}  // namespace
}  // namespace velmora

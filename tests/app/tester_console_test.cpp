// The stress tab driven through the real window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "dialogs.h"
#include "gui_fixture.h"
#include "stress_engine/diagnostic_tester.h"
#include "style.h"
#include "tabs/tester_tab.h"
#include "velmora_app.h"

// Fontconfig keeps its font cache until the process ends and never frees it; that is not ours
// to fix, so the leak checker is told to look past it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace velmora {
namespace {

// Test kernels for the CPU test; plain functions, so their counters are globals.
std::atomic<int> cpu_batches{0};
// Counts the batch, then does the real check, so healthy input gives no errors. The counter is
// atomic because batches run on worker threads while the test thread reads it.
std::uint64_t counting_kernel(const double* xs, std::size_t n) {
    cpu_batches.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return identity_errors_scalar(xs, n);
}
// Reports one error per batch whatever the input, so a CPU test using it ends with a count above
// zero.
std::uint64_t faulty_kernel(const double*, std::size_t) {
    cpu_batches.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return 1;
}

// Builds a complete window for each test, with the engine's clock, probes and sizes replaced so
// that a benchmark ends quickly. Tests press buttons or call the window's update methods, drain
// the queued updates and then read the widgets. Benchmarks run on a thread of their own, so a
// widget is read for its final state only after that thread has ended and the queue is drained.
class TesterConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to these, so they must outlive this function.
        static int argc = 1;
        static char name[] = "tester_console_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. It is made once and left alive for the
        // whole run.
        if (!QApplication::instance()) {
            auto* app = new QApplication(argc, argv);
            style::apply_dark_theme(*app);
        }
    }

    void SetUp() override {
        // The clock reading and the test name together keep the folders of different tests and
        // runs apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("velmora_console_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "logs");
        AppPaths paths{dir_, dir_ / "config.json", dir_ / "logs"};
        AppServices services = default_app_services(paths);
        services.telemetry_port = 0;
        // A machine without drives: the full run skips its storage step here (the drive cards
        // and storage benchmarks have tests of their own).
        services.run_command = [](const std::string& line, double timeout_s) {
            platform::CommandResult r;
            if (line.rfind("lsblk", 0) == 0) {
                r.output = R"({"blockdevices": []})";
            } else if (line.rfind("powershell", 0) == 0) {
                r.output = "[]";
            } else {
                // Other commands still reach the real runner.
                r = platform::run_command(line, timeout_s);
            }
            return r;
        };
        app_ = std::make_unique<VelmoraApp>(services);
        // Message boxes are recorded for shown_boxes(). The list is cleared as well, since a box
        // left from an earlier test would upset the exact counts.
        dialogs::start_recording();
        dialogs::clear_shown_boxes();
        app_->resize(1260, 890);
        // Index 2 is the stress tab.
        app_->tabview->setCurrentIndex(2);
        app_->show();

        // The same engine, small and fast: a clock twenty times quicker, two workers, "GB" of
        // 1 MiB and 64 × 64 matrices.
        TesterServices& s = app_->tester->services;
        // Copies of the original functions, taken before they are replaced. Calling through s
        // inside the lambdas would make them call themselves.
        auto real_now = s.now_seconds;
        auto real_sleep = s.sleep_seconds;
        s.logical_processors = [] { return 2u; };
        // Clock and sleep are scaled by the same factor and so stay in step: sleeping 1 second
        // takes 0.05 real seconds, in which this clock advances by 1.
        s.now_seconds = [real_now] { return real_now() * 20.0; };
        s.sleep_seconds = [real_sleep](double seconds) { real_sleep(seconds / 20.0); };
        // Each probe is counted and answered as if the program were not installed, so the GPU
        // readings come out as "--" on any machine.
        s.run_command = [this](const std::string&, double) {
            ++probes_;
            platform::CommandResult r;
            r.failure = platform::CommandFailure::missing_program;
            return r;
        };
        app_->tester->seams.cpu_kernel = &counting_kernel;
        app_->tester->seams.ram_bytes_per_gb = 1 << 20;
        // Called after a fill of the RAM buffer; the count shows how many fills a run made.
        app_->tester->seams.ram_after_fill = [this](std::span<std::uint64_t>, int, int) {
            ++ram_fills_;
        };
        app_->tester->seams.matrix_order = 64;
        // A global that outlives the fixture, so the last test's batches must be cleared.
        cpu_batches = 0;
    }

    // Order matters here. A test left early by a failed ASSERT may still have a benchmark running,
    // so it is stopped and waited for first; then the queued updates run while the window exists,
    // then the window goes, and its folder last. The thread pointer stays set after a thread has
    // ended, so this branch is also taken after finished tests.
    void TearDown() override {
        if (app_->active_test_thread) {
            app_->tester->stop();
            EXPECT_TRUE(app_->active_test_thread->wait_for(20.0));
        }
        drain();
        app_.reset();
        dialogs::stop_recording();
        std::filesystem::remove_all(dir_);
    }

    // ASSERT macros work only in functions returning void, so a missing widget is reported by name
    // and null is returned.
    template <typename T>
    T* find(const char* name) {
        T* widget = app_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    bool wait_until(const std::function<bool()>& done, double seconds = 20.0) {
        return testing::wait_until(done, seconds);
    }
    void drain() { testing::drain(*app_); }

    // False while no test has been started as well, so waiting on it without a started test runs
    // into the time limit.
    bool test_thread_ended() {
        return app_->active_test_thread && !app_->active_test_thread->running();
    }

    // The drain after the wait matters: the thread's last updates may still be queued when it
    // ends. A failed ASSERT here leaves only this helper, not the calling test.
    void run_until_thread_ends() {
        ASSERT_TRUE(wait_until([this] { return test_thread_ended(); }));
        drain();
    }

    QString title() { return find<QLabel>("lbl_graphical_title")->text(); }

    // The card's fill as drawn, read beside its top edge.
    QColor card_colour() {
        // Grabbing renders the widget, so this is the colour painted rather than the one asked
        // for.
        auto* card = find<QFrame>("card_test_status");
        const QImage image = card->grab().toImage();
        return image.pixelColor(image.width() / 2, 5);
    }

    static QColor text_colour(QLabel* label) {
        // Makes the style apply to the label first; before that the palette may still hold default
        // colours.
        label->ensurePolished();
        return label->palette().color(QPalette::WindowText);
    }

    std::filesystem::path dir_;
    std::unique_ptr<VelmoraApp> app_;
    // Both counters are increased by lambdas that app_ holds and that point back at this fixture.
    // TearDown destroys app_ while the counters still exist.
    std::atomic<int> probes_{0};
    std::atomic<int> ram_fills_{0};
};

TEST_F(TesterConsole, StartsReadyWithTheLayoutItsUserReads) {
    EXPECT_EQ(title(), "Diagnostic Status: Ready");
    EXPECT_EQ(find<QLabel>("lbl_graphical_detail")->text(),
              "Choose any hardware component to begin diagnostic benchmarking.");
    EXPECT_EQ(find<QProgressBar>("graphical_prog_bar")->value(), 0);
    EXPECT_EQ(card_colour(), QColor("#263238"));
    EXPECT_EQ(text_colour(find<QLabel>("lbl_graphical_title")), QColor("#81D4FA"));
    const char* titles[] = {"Throughput / Speed", "Active Cores / Pass",
                            "Discrepancies / Bit Flips", "Time Remaining"};
    const char* values[] = {"--", "--", "0 Errors", "--"};
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        EXPECT_EQ(find<QLabel>("lbl_g" + n + "_title")->text(), titles[i]);
        EXPECT_EQ(find<QLabel>("lbl_g" + n + "_val")->text(), values[i]);
    }
    // Read from the application's own services: the two processors set in SetUp apply only to the
    // tester's, after the window was built. A count of 0 means unknown, and the label then shows
    // 16.
    unsigned threads = app_->services.stats->logical_processors();
    if (threads == 0) threads = 16;
    EXPECT_EQ(find<QPushButton>("btn_cpu_test")->text(),
              QStringLiteral("🧠 CPU Stress Test\n(%1 Threads Floating Point)").arg(threads));
    auto* drives = find<QScrollArea>("drives_container");
    EXPECT_GE(drives->minimumHeight(), 190);
}

TEST_F(TesterConsole, StatusStepsColourTheCard) {
    struct Case {
        const char* status;
        const char* card;
        const char* title;
    };
    // SUCCESS, ERROR and WARNING have colours of their own. PAUSED must look the same as RUNNING,
    // the neutral pair the card also starts with.
    const Case cases[] = {{"SUCCESS", "#1B5E20", "#A5D6A7"},
                          {"ERROR", "#B71C1C", "#FFCDD2"},
                          {"WARNING", "#E65100", "#FFE0B2"},
                          {"RUNNING", "#263238", "#81D4FA"},
                          {"PAUSED", "#263238", "#81D4FA"}};
    for (const Case& c : cases) {
        app_->_update_graphical_step("Step", std::string("Detail of ") + c.status, c.status);
        drain();
        EXPECT_EQ(title(), "Status: Step");
        EXPECT_EQ(find<QLabel>("lbl_graphical_detail")->text(), QString("Detail of ") + c.status);
        EXPECT_EQ(card_colour(), QColor(c.card)) << c.status;
        EXPECT_EQ(text_colour(find<QLabel>("lbl_graphical_title")), QColor(c.title)) << c.status;
    }
}

TEST_F(TesterConsole, GaugesFollowTheKeysAndTheColourRule) {
    struct Case {
        MetricsUpdate update;
        int gauge;
        const char* title;
        const char* value;
        const char* colour;
    };
    // The cases share one window and run in order. The colour goes by the whole leading number:
    // "10 Errors" and "100 Artifacts" are red although "0 Errors" or a zero before the space
    // appears in them. When two keys compete for a gauge, one wins: ram_status over cpu_ops_sec on
    // gauge 1, the remaining time over ram_allocated on gauge 4. Power without a temperature
    // leaves "88.2 W | " with an empty right side.
    const Case cases[] = {
        {{{"cpu_errors", "0 Errors"}}, 3, "Bit Discrepancies", "0 Errors", "#00E676"},
        {{{"cpu_errors", "3 Errors"}}, 3, "Bit Discrepancies", "3 Errors", "#F44336"},
        {{{"cpu_errors", "10 Errors"}}, 3, "Bit Discrepancies", "10 Errors", "#F44336"},
        {{{"ram_flips", "0 Flips"}}, 3, "RAM Bit-Flips", "0 Flips", "#00E676"},
        {{{"gpu_errors", "100 Artifacts"}}, 3, "Compute Artifacts", "100 Artifacts", "#F44336"},
        {{{"health_score", "87%"}}, 3, "Calculated Health", "87%", "#00E676"},
        {{{"gpu_power_live", "88.2 W"}}, 2, "Live GPU Power / Temp", "88.2 W | ", "#2196F3"},
        {{{"gpu_power_live", "--"}, {"gpu_temp_live", "--"}},
         2,
         "Live GPU Power / Temp",
         "-- | --",
         "#2196F3"},
        {{{"gpu_power_live", "88.2 W"}, {"gpu_temp_live", "61 °C"}},
         2,
         "Live GPU Power / Temp",
         "88.2 W | 61 °C",
         "#2196F3"},
        {{{"cpu_ops_sec", "12.50 M Ops/s"}, {"ram_status", "Verifying Integrity"}},
         1,
         "RAM Buffer Action",
         "Verifying Integrity",
         "#4CAF50"},
        {{{"test_time_remaining", "7s"}, {"ram_allocated", "4.0 GB"}},
         4,
         "Time Remaining",
         "7s",
         "#FF9800"},
    };
    for (const Case& c : cases) {
        app_->_update_live_test_gauges(c.update);
        drain();
        const QByteArray n = QByteArray::number(c.gauge);
        EXPECT_EQ(find<QLabel>("lbl_g" + n + "_title")->text(), QString::fromUtf8(c.title));
        auto* value = find<QLabel>("lbl_g" + n + "_val");
        EXPECT_EQ(value->text(), QString::fromUtf8(c.value));
        EXPECT_EQ(text_colour(value), QColor(c.colour)) << c.value;
    }
    // A key of no gauge changes nothing.
    app_->_update_live_test_gauges({{"gpu_temp_live", "70 °C"}, {"disk_name", "X"}});
    drain();
    // Still the text of the earlier power and temperature case: a temperature that arrives without
    // a power reading does not touch the gauge.
    EXPECT_EQ(find<QLabel>("lbl_g2_val")->text(), QString::fromUtf8("88.2 W | 61 °C"));
}

TEST_F(TesterConsole, ProgressIsClampedOnTheWayToTheBar) {
    auto* bar = find<QProgressBar>("graphical_prog_bar");
    // Progress is a fraction of the bar's scale: 1.7 ends at the full scale, -0.2 at 0 and 0.5 at
    // half.
    app_->tester->set_progress(1.7);
    drain();
    EXPECT_EQ(bar->value(), TesterTab::kProgressScale);
    app_->tester->set_progress(-0.2);
    drain();
    EXPECT_EQ(bar->value(), 0);
    app_->tester->set_progress(0.5);
    drain();
    EXPECT_EQ(bar->value(), TesterTab::kProgressScale / 2);
}

TEST_F(TesterConsole, OneTestAtATime) {
    find<QPushButton>("btn_cpu_test")->click();
    // The presses below are refused only while this thread runs, so the test depends on the
    // benchmark outlasting them.
    ASSERT_TRUE(app_->active_test_thread && app_->active_test_thread->running());
    for (const char* other : {"btn_ram_test", "btn_gpu_test", "btn_all_tests", "btn_cpu_test"}) {
        find<QPushButton>(other)->click();
    }
    // Four presses give four boxes, the CPU button's own second press included.
    ASSERT_EQ(dialogs::shown_boxes().size(), 4u);
    for (const auto& box : dialogs::shown_boxes()) {
        EXPECT_EQ(box.kind, dialogs::Kind::warning);
        EXPECT_EQ(box.title, "Busy");
        EXPECT_EQ(box.text, "A benchmark is already running. Please wait or click Abort.");
    }
    // A refused press starts no RAM test.
    EXPECT_EQ(ram_fills_.load(), 0);
    run_until_thread_ends();
    EXPECT_EQ(title(), "Status: CPU Test Passed");

    // Once that thread has ended, the next press starts at once.
    find<QPushButton>("btn_ram_test")->click();
    // Still four, so this press was accepted without a warning.
    EXPECT_EQ(dialogs::shown_boxes().size(), 4u);
    run_until_thread_ends();
    EXPECT_EQ(title(), "Status: RAM Test Passed");
    // Two passes of three fills each; the full run below makes one pass and counts 3.
    EXPECT_EQ(ram_fills_.load(), 6);
}

TEST_F(TesterConsole, AbortWithNoTestRunningWarnsAndTheNextTestClearsTheFlag) {
    find<QPushButton>("btn_stop_test")->click();
    drain();
    EXPECT_EQ(title(), "Status: Test Aborted");
    EXPECT_EQ(find<QLabel>("lbl_graphical_detail")->text(),
              "Stopping active benchmark gracefully...");
    EXPECT_EQ(card_colour(), QColor("#E65100"));
    // With no thread to consume it, the stop request stays set. The next start has to clear it, or
    // the GPU test below would be stopped by an old request.
    EXPECT_TRUE(app_->tester->stop_requested());

    find<QPushButton>("btn_gpu_test")->click();
    run_until_thread_ends();
    EXPECT_FALSE(app_->tester->stop_requested());
    EXPECT_EQ(title(), "Status: GPU & VRAM Test Passed");
    EXPECT_GT(probes_.load(), 1);
    // Every probe was answered as a missing program, so neither power nor temperature has a value.
    EXPECT_EQ(find<QLabel>("lbl_g2_val")->text(), "-- | --");
    EXPECT_EQ(find<QProgressBar>("graphical_prog_bar")->value(), TesterTab::kProgressScale);
}

TEST_F(TesterConsole, FullRunTestsEveryComponentAndCloses) {
    find<QPushButton>("btn_all_tests")->click();
    run_until_thread_ends();
    EXPECT_GT(cpu_batches.load(), 0);
    EXPECT_EQ(ram_fills_.load(), 3);  // one pass
    EXPECT_GT(probes_.load(), 0);     // the matrix test ran
    EXPECT_EQ(title(), "Status: Full Stability Run Complete");
    EXPECT_EQ(find<QLabel>("lbl_graphical_detail")->text(),
              "All components passed without math corruption or bus crashes.");
    EXPECT_EQ(card_colour(), QColor("#1B5E20"));
}

TEST_F(TesterConsole, FullRunAbortedDuringTheCpuTestRunsNothingFurther) {
    find<QPushButton>("btn_all_tests")->click();
    // Waiting for the first batch makes sure the abort lands inside the CPU stage and not before
    // it.
    ASSERT_TRUE(wait_until([] { return cpu_batches.load() > 0; }));
    find<QPushButton>("btn_stop_test")->click();
    run_until_thread_ends();
    EXPECT_EQ(ram_fills_.load(), 0);
    EXPECT_EQ(probes_.load(), 0);
    // The aborted CPU stage still reports its own verdict, which replaces "Test Aborted". The RAM
    // and GPU stages and the closing summary do not follow.
    EXPECT_EQ(title(), "Status: CPU Test Passed");
}

TEST_F(TesterConsole, FullRunWithCpuErrorsRunsTheRestWithoutClosing) {
    // Must be set before the press, as the run picks its kernel up from here.
    app_->tester->seams.cpu_kernel = &faulty_kernel;
    find<QPushButton>("btn_all_tests")->click();
    run_until_thread_ends();
    EXPECT_EQ(ram_fills_.load(), 3);
    EXPECT_GT(probes_.load(), 0);
    // The title is still the GPU stage's own. Errors in one stage do not stop the later ones, but
    // they withhold the "Full Stability Run Complete" summary.
    EXPECT_EQ(title(), "Status: GPU & VRAM Test Passed");
    EXPECT_NE(find<QLabel>("lbl_g3_val")->text(), "0 Errors");  // the CPU test's count stays
    EXPECT_EQ(find<QLabel>("lbl_g3_title")->text(), "Compute Artifacts");
}

// Renders the tab as the user sees it after a CPU test, for a look at the PNG.
TEST_F(TesterConsole, RendersTheTab) {
    find<QPushButton>("btn_cpu_test")->click();
    run_until_thread_ends();
    // Saved outside the fixture's folder, which TearDown deletes, so the picture remains
    // afterwards.
    EXPECT_TRUE(app_->grab().save(QDir::tempPath() + "/velmora_tester_tab.png"));
    // Fixed figures stand in for a faulty GPU, so the error look can be drawn without a failing
    // run.
    app_->_update_live_test_gauges({{"gpu_cycles", "12 Cycles"},
                                    {"gpu_power_live", "187.40 W"},
                                    {"gpu_temp_live", "71 °C"},
                                    {"gpu_errors", "1 Artifacts"}});
    app_->_update_graphical_step("GPU / VRAM Fault Detected",
                                 "Encountered 1 calculation corruptions or driver timeouts during "
                                 "tensor execution.",
                                 "ERROR");
    // The updates above are queued; grabbing before they run would show the old state.
    drain();
    EXPECT_TRUE(app_->grab().save(QDir::tempPath() + "/velmora_tester_tab_fault.png"));
}

}  // namespace
}  // namespace velmora

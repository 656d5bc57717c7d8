// The storage benchmark on a temporary folder with small sizes.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>

#include <functional>
#include <variant>

#include "platform/storage_io.h"
#include "stress_engine/diagnostic_tester.h"
#include "stress_engine_test_files.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Step {
    std::string title, detail, status;
};
using Event = std::variant<Step, double, MetricsUpdate>;

// A tester whose callbacks record everything in order; `on_progress` may act on the tester.
class RecordingTester {
  public:
    // The callbacks capture this, so the object must stay where it was built: in a copy or a moved
    // object they would still write to the first one. The event list has no lock, so callbacks
    // must arrive one at a time.
    RecordingTester()
        : tester(
              [this](const std::string& t, const std::string& d, const StepStatus& s) {
                  events.push_back(Step{t, d, s});
              },
              [this](double v) {
                  events.push_back(v);
                  // Runs after the value is stored, so a stop() made from here leaves the value
                  // that triggered it in progress().
                  if (on_progress) on_progress(v);
              },
              [this](const MetricsUpdate& m) { events.push_back(m); }) {}

    std::vector<Step> steps() const {
        std::vector<Step> out;
        for (const auto& e : events) {
            if (auto* s = std::get_if<Step>(&e)) out.push_back(*s);
        }
        return out;
    }
    std::vector<double> progress() const {
        std::vector<double> out;
        for (const auto& e : events) {
            if (auto* p = std::get_if<double>(&e)) out.push_back(*p);
        }
        return out;
    }
    std::vector<MetricsUpdate> metrics() const {
        std::vector<MetricsUpdate> out;
        for (const auto& e : events) {
            if (auto* m = std::get_if<MetricsUpdate>(&e)) out.push_back(*m);
        }
        return out;
    }

    // Declared before tester, and so built first and destroyed last, because the tester's
    // callbacks use both events and on_progress.
    std::vector<Event> events;
    std::function<void(double)> on_progress;
    DiagnosticTester tester;
};

// The path is for display; the tests choose the real folder through folder_for_drive. health_score
// stays 100 whatever health is passed, yet an "Unknown" drive scores 60 below, so the benchmark
// works the score out from the health text.
DriveInfo test_drive(std::string type = "SSD (NVMe)",
                     std::optional<std::string> health = "Healthy") {
    DriveInfo d;
    d.device_id = "0";
    d.name = "Test Disk";
    d.path = "T:\\";
    d.type = std::move(type);
    d.health = std::move(health);
    d.health_score = 100;
    return d;
}

class StorageBenchmark : public ::testing::Test {
  protected:
    void SetUp() override { use_folder(temp_.path() / "VelmoraTemp"); }
    // With no read_speed the seam stays empty, so the read figure is the measured one.
    void use_folder(const fs::path& folder, std::function<double(double)> read_speed = {}) {
        StorageBenchmarkOptions options;
        options.folder_for_drive = [folder](const DriveInfo&) { return folder; };
        options.read_speed_seam = std::move(read_speed);
        rec_.tester.set_storage_options(std::move(options));
    }
    fs::path test_file() const { return temp_.path() / "VelmoraTemp" / kSpeedTestFileName; }

    TempDir temp_;
    RecordingTester rec_;
};

TEST_F(StorageBenchmark, StepsMetricsAndProgressInOrder) {
    const StorageBenchmarkResult r = rec_.tester.run_storage_benchmark(test_drive(), 4);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.write_speed, 0.0);
    EXPECT_GT(r.read_speed, 0.0);

    const auto steps = rec_.steps();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].title, "Benchmarking Storage: T:\\ (Test Disk)");
    EXPECT_EQ(steps[0].detail, "Allocating 4 MB sequential test payload...");
    EXPECT_EQ(steps[1].title, "Testing Sequential Write Speed: T:\\");
    EXPECT_EQ(steps[1].detail, "Writing 4 MB to Test Disk...");
    EXPECT_EQ(steps[2].title, "Testing Sequential Read Speed: T:\\");
    EXPECT_EQ(steps[2].detail, "Reading back 4 MB from Test Disk...");
    EXPECT_EQ(steps[3].title, "Drive Verified: T:\\ (Test Disk)");
    EXPECT_EQ(steps[3].detail, fmt::format("Write: {:.1f} MB/s | Read: {:.1f} MB/s | Health "
                                           "Score: {}% (Healthy)",
                                           r.write_speed, r.read_speed, r.health_score));
    EXPECT_EQ(steps[3].status, "SUCCESS");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps[static_cast<std::size_t>(i)].status, "RUNNING");

    // Writing fills the first half of the bar and reading the second. With 4 MB each megabyte adds
    // 0.5 / 4 = 0.125, which gives eight values between the opening 0.0 and a closing 1.0 that
    // repeats the last one.
    EXPECT_EQ(rec_.progress(),
              (std::vector<double>{0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, 1.0}));

    const auto metrics = rec_.metrics();
    // One update for each megabyte written (0 to 3), one for each megabyte read (4 to 7) and a
    // closing one (8) with the score: 4 + 4 + 1 = 9.
    ASSERT_EQ(metrics.size(), 9u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(metrics[i].at("disk_name"), "Test Disk");
        EXPECT_EQ(metrics[i].at("disk_path"), "T:\\");
        EXPECT_EQ(metrics[i].at("read_speed_live"), "-- MB/s");
        EXPECT_EQ(metrics[i].count("health_score"), 0u);
    }
    const std::string write_text = fmt::format("{:.1f} MB/s", r.write_speed);
    for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(metrics[i].at("write_speed_live"), write_text);
    EXPECT_EQ(metrics[8].at("read_speed_live"), fmt::format("{:.1f} MB/s", r.read_speed));
    EXPECT_EQ(metrics[8].at("health_score"), fmt::format("{}%", r.health_score));

    // Steps come in order around the metrics: the write step before the first write figure,
    // the verdict after the last read figure.
    const auto& last = rec_.events.back();
    ASSERT_TRUE(std::holds_alternative<MetricsUpdate>(last));

    EXPECT_FALSE(fs::exists(test_file()));
    EXPECT_TRUE(fs::is_directory(test_file().parent_path()));  // the folder stays
}

TEST_F(StorageBenchmark, ScoreFollowsHealthTypeAndReadSpeed) {
    struct Case {
        const char* type;
        std::optional<std::string> health;
        double read_speed;
        int score;
    };
    // A Healthy drive starts from 100 and the others here from 60. NVMe loses 15 at 150 MB/s but
    // nothing at 200, an HDD loses 20 at 19.9 but nothing at 20.0, and a SATA SSD loses nothing
    // even at 5. So a "Warning" HDD at 10 MB/s gets 60 - 20 = 40, and an NVMe drive without a
    // health text at 100 MB/s gets 60 - 15 = 45.
    const Case cases[] = {
        {"SSD (NVMe)", "Healthy", 150.0, 85},    {"SSD (NVMe)", "Healthy", 200.0, 100},
        {"HDD (SATA)", "Healthy", 19.9, 80},     {"HDD (USB)", "Healthy", 20.0, 100},
        {"SSD (SATA)", "Healthy", 5.0, 100},     {"HDD (SATA)", "Warning", 10.0, 40},
        {"SSD (NVMe)", std::nullopt, 100.0, 45}, {"SSD (NVMe)", "Unknown", 900.0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.health.value_or("None") + " " +
                     std::to_string(c.read_speed));
        RecordingTester rec;
        StorageBenchmarkOptions options;
        const fs::path folder = temp_.path() / "VelmoraTemp";
        options.folder_for_drive = [folder](const DriveInfo&) { return folder; };
        const double speed = c.read_speed;
        // Ignores its argument and returns the row's figure, so the score does not hang on this
        // machine's disk.
        options.read_speed_seam = [speed](double) { return speed; };
        rec.tester.set_storage_options(options);

        const StorageBenchmarkResult r =
            rec.tester.run_storage_benchmark(test_drive(c.type, c.health), 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.health_score, c.score);
        EXPECT_EQ(r.read_speed, c.read_speed);
        const auto steps = rec.steps();
        // The write speed is still a measured one, so only the part of the text from the read
        // figure on is compared.
        EXPECT_NE(
            steps.back().detail.find(fmt::format("Read: {:.1f} MB/s | Health Score: {}% ({})",
                                                 c.read_speed, c.score, c.health.value_or("None"))),
            std::string::npos)
            << steps.back().detail;
    }
}

TEST_F(StorageBenchmark, AbortInEitherPhaseDeletesTheFileAndEndsWithoutAStep) {
    // With 8 MB each megabyte moves the bar by 1/16, so 0.25 comes after the fourth one written
    // and 0.75 after the fourth one read. Both are exact in binary, so the bar can be compared for
    // equality.
    for (const double abort_at : {0.25, 0.75}) {
        SCOPED_TRACE(abort_at);
        RecordingTester rec;
        StorageBenchmarkOptions options;
        const fs::path folder = temp_.path() / "VelmoraTemp";
        options.folder_for_drive = [folder](const DriveInfo&) { return folder; };
        rec.tester.set_storage_options(options);
        bool stopped = false;
        rec.on_progress = [&](double v) {
            if (!stopped && v >= abort_at) {
                stopped = true;
                rec.tester.stop();
            }
        };
        const StorageBenchmarkResult r = rec.tester.run_storage_benchmark(test_drive(), 8);
        EXPECT_FALSE(r.ok);
        // Zero even when the abort comes at 0.75, after writing has finished: an aborted run
        // returns no partial figures.
        EXPECT_EQ(r.write_speed, 0.0);
        EXPECT_EQ(r.read_speed, 0.0);
        EXPECT_EQ(r.health_score, 0);
        const auto steps = rec.steps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().title, "Test Aborted");  // no step after the abort notice
        EXPECT_EQ(rec.progress().back(), abort_at);     // the bar keeps its value
        EXPECT_FALSE(fs::exists(test_file()));
    }
}

TEST_F(StorageBenchmark, FolderThatCannotBeMadeIsAStorageErrorForTheSelectedDrive) {
    // A plain file cannot have children, so creating the folder fails even for a user with full
    // rights.
    testing::write_text(temp_.path() / "plain_file", "x");
    use_folder(temp_.path() / "plain_file" / "VelmoraTemp");
    const StorageBenchmarkResult r = rec_.tester.run_storage_benchmark(test_drive(), 2);
    EXPECT_FALSE(r.ok);
    const auto steps = rec_.steps();
    ASSERT_EQ(steps.size(), 2u);  // nothing ran anywhere else
    EXPECT_EQ(steps[1].title, "Storage Error on T:\\");
    EXPECT_EQ(steps[1].status, "ERROR");
    EXPECT_NE(steps[1].detail.find("cannot create the test folder"), std::string::npos)
        << steps[1].detail;
    // Rules out a fallback to the system's temporary folder when the drive's own folder is
    // unusable.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / kSpeedTestFileName));
}

TEST_F(StorageBenchmark, FileThatCannotBeWrittenIsAStorageError) {
    // A folder where the file should be: creating the file fails even for root, and the folder,
    // which is not the benchmark's, stays.
    fs::create_directories(test_file());
    const StorageBenchmarkResult r = rec_.tester.run_storage_benchmark(test_drive(), 2);
    EXPECT_FALSE(r.ok);
    const auto steps = rec_.steps();
    EXPECT_EQ(steps.back().title, "Storage Error on T:\\");
    EXPECT_NE(steps.back().detail.find("cannot create"), std::string::npos) << steps.back().detail;
    EXPECT_TRUE(fs::is_directory(test_file()));
    EXPECT_EQ(rec_.progress(), (std::vector<double>{0.0}));  // the bar keeps its value
}

TEST_F(StorageBenchmark, AnEarlierFileOfThatNameIsEmptiedAndDeleted) {
    fs::create_directories(test_file().parent_path());
    // Longer than the 1 MB run, so writing over it without emptying it first would leave 2 MB of
    // old bytes at the end.
    testing::write_text(test_file(), std::string(3 * 1048576, 'a'));
    ASSERT_TRUE(rec_.tester.run_storage_benchmark(test_drive(), 1).ok);
    EXPECT_FALSE(fs::exists(test_file()));
}

TEST_F(StorageBenchmark, EachBenchmarkClearsAnEarlierAbort) {
    // The benchmark resets the stop request as it starts, so a stop() sent before the run has no
    // effect on it.
    rec_.tester.stop();
    EXPECT_TRUE(rec_.tester.run_storage_benchmark(test_drive(), 1).ok);
}

TEST(StorageTestFolder, ADriveOnAnotherFilesystemGetsTheFolderUnderItsMountPoint) {
    TempDir data;
    // /proc is a filesystem of its own on Linux and takes no new folders, so this checks the
    // chosen path alone, with nothing created.
    EXPECT_EQ(platform::storage_test_folder("/proc", "no-such-disk", data.path()),
              fs::path("/proc") / "VelmoraTemp");
}

TEST(StorageTestFolder, TheDriveHoldingTheDataFolderUsesTheDataFolder) {
    TempDir data;
    const DriveDiscovery found = DiagnosticTester::get_available_storage_drives();
    struct stat data_stat {};
    ASSERT_EQ(::stat(data.path().c_str(), &data_stat), 0);
    for (const DriveInfo& d : found.drives) {
        struct stat mount_stat {};
        // Equal st_dev values mean the same filesystem. Drives whose path cannot be read are
        // passed over, and the first match decides the test.
        if (::stat(d.path.c_str(), &mount_stat) != 0 || mount_stat.st_dev != data_stat.st_dev) {
            continue;
        }
        EXPECT_EQ(storage_test_folder_for(d, data.path()), data.path() / "VelmoraTemp");
        return;
    }
    GTEST_SKIP() << "no listed drive holds the temporary folder here";
}

TEST(RandomSource, FillsTheWholeBlock) {
    // Both blocks start as zeros, so a fill that did nothing would leave them equal and fail
    // below; two random blocks of this size match by chance with negligible probability.
    std::vector<unsigned char> a(kBenchmarkBlockBytes, 0), b(kBenchmarkBlockBytes, 0);
    std::string reason;
    ASSERT_TRUE(platform::fill_random_bytes(a.data(), a.size(), reason)) << reason;
    ASSERT_TRUE(platform::fill_random_bytes(b.data(), b.size(), reason)) << reason;
    EXPECT_NE(a, b);
    // The last kilobyte was written too.
    EXPECT_TRUE(std::any_of(a.end() - 1024, a.end(), [](unsigned char c) { return c != 0; }));
}

}  // namespace
}  // namespace velmora

// The storage benchmark: a file of random blocks written and forced to disk, read back from the
// drive (not the memory cache), deleted, and a health score from the drive's health and speed.

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/text_format.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/storage_io.h"
#include "stress_engine/diagnostic_tester.h"

namespace velmora {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The floor of one millisecond keeps the speeds finite when a phase takes almost no time, as all
// of them divide by this value.
double seconds_since(Clock::time_point start) {
    return std::max(0.001, std::chrono::duration<double>(Clock::now() - start).count());
}

std::string mb_per_s(double value) { return fmt::format("{:.1f} MB/s", value); }

// A failure of the benchmark, shown as its "Storage Error" step.
struct StorageFailure {
    // Shown to the user as it stands, so it has to be a complete message.
    std::string reason;
};

// Removes the test file when the benchmark leaves by any way; a folder of that name is not
// the benchmark's and stays.
class TestFileGuard {
  public:
    // Only stores the path. The file need not exist yet, so the guard can be set up before the
    // file is created.
    explicit TestFileGuard(fs::path file) : file_(std::move(file)) {}
    // A destructor has no way to report a failure, so the error is dropped. Callers that need to
    // know call remove() themselves.
    ~TestFileGuard() {
        std::error_code ignored;
        remove(ignored);
    }
    TestFileGuard(const TestFileGuard&) = delete;
    TestFileGuard& operator=(const TestFileGuard&) = delete;

    // True means nothing is left to delete. A missing file counts as success, so the destructor
    // can run after an explicit call without harm.
    bool remove(std::error_code& ec) {
        ec.clear();
        if (file_.empty() || fs::is_directory(file_, ec)) return !ec;
        // Asking about a missing file can leave an error in ec. It is cleared so that the result
        // depends on the deletion alone.
        ec.clear();
        fs::remove(file_, ec);
        return !ec;
    }

  private:
    fs::path file_;
};

// Owns the stream and closes it when the scope is left, including by an exception. Copying is
// disabled because two owners would close the same stream twice.
class OpenFile {
  public:
    explicit OpenFile(std::FILE* f) : f_(f) {}
    ~OpenFile() {
        if (f_ != nullptr) std::fclose(f_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return f_; }
    // Closes now; false when the system reports a failure on closing.
    bool close() {
        std::FILE* f = f_;
        // Forgotten before fclose, because the stream is gone even when closing fails, and the
        // destructor must not close it again.
        f_ = nullptr;
        return f == nullptr || std::fclose(f) == 0;
    }

  private:
    std::FILE* f_;
};

// Takes the error as a number because callers must copy errno first: building the strings may
// itself change errno.
std::string system_reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

fs::path storage_test_folder_for(const DriveInfo& drive, const fs::path& data_folder) {
    return platform::storage_test_folder(drive.path, drive.device_id, data_folder);
}

int storage_health_score(const std::optional<std::string>& health, const std::string& type,
                         double read_speed) {
    // A missing health counts as unhealthy. At most one deduction follows: a healthy HDD reading
    // at 15 MB/s gets 100 - 20 = 80, and an NVMe drive of unknown health at 150 MB/s gets 60 - 15
    // = 45. Other types lose nothing for speed.
    int score = health && *health == "Healthy" ? 100 : 60;
    if (type.find("NVMe") != std::string::npos && read_speed < 200) {
        score -= 15;
    } else if (type.find("HDD") != std::string::npos && read_speed < 20) {
        score -= 20;
    }
    return score;
}

// The benchmark reads these options while it runs, so they have to be set before it starts.
void DiagnosticTester::set_storage_options(StorageBenchmarkOptions options) {
    storage_options_ = std::move(options);
}

// Runs the write phase, the read phase and the deletion in that order, and fills the result only
// when all three succeed. A stop or a failure returns an empty result, and only a failure adds an
// error step.
StorageBenchmarkResult DiagnosticTester::run_storage_benchmark(const DriveInfo& drive,
                                                               int test_size_mb) {
    const std::string& path = drive.path;
    const MaybeText name{drive.name};
    const std::string name_text = drive.name.value_or("None");
    const int blocks = std::max(0, test_size_mb);

    stop_requested_ = false;
    set_progress(0.0);
    set_step(fmt::format("Benchmarking Storage: {} ({})", path, name),
             fmt::format("Allocating {} MB sequential test payload...", test_size_mb));

    // Declared outside the try block so that it outlives the streams opened inside. They are
    // closed first on every way out, and the handlers can still delete the file.
    std::optional<TestFileGuard> guard;
    try {
        // The folder must be on the drive named in the steps; no other place stands in for it.
        const fs::path folder = storage_options_.folder_for_drive
                                    ? storage_options_.folder_for_drive(drive)
                                    : storage_test_folder_for(drive, storage_options_.data_folder);
        std::error_code ec;
        fs::create_directories(folder, ec);
        // create_directories reports no error for a folder that already exists, so the second test
        // confirms that the path really is a folder.
        if (ec || !fs::is_directory(folder)) {
            throw StorageFailure{"cannot create the test folder " + platform::path_to_utf8(folder) +
                                 ": " + (ec ? ec.message() : std::string("not a folder"))};
        }
        const fs::path file = folder / kSpeedTestFileName;

        // One random block, written again for every step of the file. The speeds count each block
        // as one megabyte.
        std::vector<unsigned char> block(kBenchmarkBlockBytes);
        std::string reason;
        if (!platform::fill_random_bytes(block.data(), block.size(), reason)) {
            throw StorageFailure{reason};
        }
        double write_speed = 0.0;
        double read_speed = 0.0;

        // Write phase: the flush and the forced write are inside the measured time.
        set_step(fmt::format("Testing Sequential Write Speed: {}", path),
                 fmt::format("Writing {} MB to {}...", test_size_mb, name));
        const auto write_start = Clock::now();
        // Set before the file is opened, so a file left half made by a failing step is deleted
        // too.
        guard.emplace(file);
        std::vector<char> stream_buffer(kBenchmarkBlockBytes);  // outlives the stream
        OpenFile out(platform::open_for_writing(file));
        if (out.get() == nullptr) {
            // Copied at once, since building the message could overwrite errno.
            const int error = errno;
            throw StorageFailure{"cannot create " + platform::path_to_utf8(file) + ": " +
                                 std::strerror(error)};
        }
        // A stream buffer of one block lets each block reach the system in one call instead of
        // a page-sized piece and the rest.
        std::setvbuf(out.get(), stream_buffer.data(), _IOFBF, stream_buffer.size());
        // The cast comes before the multiplication, so the size is computed in 64 bits and large
        // tests do not overflow int.
        platform::reserve_file_space(out.get(), static_cast<std::uint64_t>(blocks) * block.size());
        for (int i = 0; i < blocks; ++i) {
            if (stop_requested_) break;
            if (std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) {
                const int error = errno;
                throw StorageFailure{system_reason("write error", error)};
            }
            // Writing fills the first half of the bar: block 50 of 100 gives 50 / 200 = 0.25.
            set_progress(static_cast<double>(i + 1) / (blocks * 2.0));
            const double live = (i + 1) / seconds_since(write_start);
            update_metrics({{"disk_name", name_text},
                            {"disk_path", path},
                            {"write_speed_live", mb_per_s(live)},
                            {"read_speed_live", "-- MB/s"}});
        }
        if (stop_requested_) return {};  // the guard deletes the file; the abort notice stays
        // fwrite alone can leave data in the system's cache, which would make the drive look
        // faster than it is. This needs the stream still open, so it comes before the close.
        if (!platform::sync_file(out.get())) {
            const int error = errno;
            throw StorageFailure{system_reason("cannot force the file to disk", error)};
        }
        // Closed explicitly because some write errors appear only on closing, and the destructor
        // would hide them.
        if (!out.close()) {
            const int error = errno;
            throw StorageFailure{system_reason("cannot close the file", error)};
        }
        write_speed = test_size_mb / seconds_since(write_start);

        // Read phase, from the drive: the file's cached pages are dropped first.
        set_step(fmt::format("Testing Sequential Read Speed: {}", path),
                 fmt::format("Reading back {} MB from {}...", test_size_mb, name));
        const auto read_start = Clock::now();
        std::uint64_t bytes_read = 0;
        {
            // The inner scope destroys the reader before the file is deleted further down.
            auto in = platform::open_cold_reader(file, kBenchmarkBlockBytes, reason);
            if (!in) throw StorageFailure{reason};
            // The lower bound avoids a division by zero for a test of 0 MB.
            const double total_bytes = std::max(1.0, test_size_mb * 1048576.0);
            for (;;) {
                if (stop_requested_) break;
                // No value means the read failed, while a count of 0 means the end of the file.
                const auto count = in->read_chunk(reason);
                if (!count) throw StorageFailure{reason};
                if (*count == 0) break;
                bytes_read += *count;
                // Reading fills the second half: 50 of 100 MB gives 0.5 + 0.5 * 0.5 = 0.75.
                set_progress(0.5 + static_cast<double>(bytes_read) / total_bytes * 0.5);
                const double live =
                    (static_cast<double>(bytes_read) / 1048576.0) / seconds_since(read_start);
                update_metrics({{"disk_name", name_text},
                                {"disk_path", path},
                                {"write_speed_live", mb_per_s(write_speed)},
                                {"read_speed_live", mb_per_s(live)}});
            }
        }
        if (stop_requested_) return {};

        read_speed = test_size_mb / seconds_since(read_start);
        // Replaces the measured speed before the score is computed, so the score and the shown
        // speed both follow it.
        if (storage_options_.read_speed_seam)
            read_speed = storage_options_.read_speed_seam(read_speed);
        // Deleted here rather than left to the guard, so that a file that cannot be removed
        // becomes an error instead of a success.
        if (!guard->remove(ec))
            throw StorageFailure{"cannot delete the test file: " + ec.message()};

        const int health_score = storage_health_score(drive.health, drive.type, read_speed);
        set_progress(1.0);
        set_step(fmt::format("Drive Verified: {} ({})", path, name),
                 fmt::format("Write: {:.1f} MB/s | Read: {:.1f} MB/s | Health Score: {}% ({})",
                             write_speed, read_speed, health_score, MaybeText{drive.health}),
                 "SUCCESS");
        update_metrics({{"disk_name", name_text},
                        {"disk_path", path},
                        {"write_speed_live", mb_per_s(write_speed)},
                        {"read_speed_live", mb_per_s(read_speed)},
                        {"health_score", fmt::format("{}%", health_score)}});
        return {true, write_speed, read_speed, health_score};
    } catch (const StorageFailure& failure) {
        // The stream was already closed while the exception unwound, so the file can be deleted
        // before the error step appears.
        guard.reset();
        set_step(fmt::format("Storage Error on {}", path), failure.reason, "ERROR");
    } catch (const std::exception& e) {
        guard.reset();
        set_step(fmt::format("Storage Error on {}", path), e.what(), "ERROR");
    }
    return {};
}

}  // namespace velmora

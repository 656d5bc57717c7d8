/*
 * Parses and runs the console test command. parse_test_command yields either a checked command or
 * a message for the user, and run_test_command expects such a checked command. The storage test is
 * passed on to its own command; the others run on the calling thread with a DiagnosticTester,
 * while a watcher thread passes on an interrupt. Step lines are printed as they arrive, the merged
 * metrics once at the end.
 */
#include "app_core/test_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

#include "app_core/metrics_line.h"
#include "app_core/full_system_run.h"
#include "app_core/storage_command.h"

namespace velmora {
namespace {

// 86400, the figure quoted in the --seconds message; change both together.
constexpr double kMaxSeconds = 24 * 3600;  // s
constexpr double kMaxRamGb = 1 << 20;      // GB

// The whole text must be a number: "18" and "0.5" pass, while "18s", " 18", "+18", "0" and an
// empty text do not. from_chars ignores the locale, so the decimal sign is always a point. It also
// accepts "inf" and "nan", hence the isfinite check.
std::optional<double> positive_number(const std::string& text, double limit) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0 || value > limit) {
        return std::nullopt;
    }
    return value;
}


}  // namespace

bool wants_test_command(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--test") != args.end();
}

// An option takes the next argument as its value whatever it looks like: "--test --drive" is
// reported as an unknown test named "--drive". Parsing stops at the first error.
std::variant<TestCommand, std::string> parse_test_command(const std::vector<std::string>& args) {
    TestCommand command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--test") {
            if (!has_value) return std::string("--test needs cpu, ram, gpu or all");
            // A second --test or --drive is refused, whereas a repeated --seconds or --ram-gb
            // replaces the earlier value.
            if (!command.test.empty()) return std::string("--test given twice");
            command.test = args[++i];
            if (command.test != "cpu" && command.test != "ram" && command.test != "gpu" &&
                command.test != "all" && command.test != "storage") {
                return "unknown test '" + command.test + "': choose cpu, ram, gpu, all or storage";
            }
        } else if (arg == "--drive") {
            if (!has_value || args[i + 1].empty()) return std::string("--drive needs a path");
            if (command.drive) return std::string("--drive given twice");
            command.drive = args[++i];
        } else if (arg == "--seconds") {
            if (!has_value) return std::string("--seconds needs a number");
            command.seconds = positive_number(args[++i], kMaxSeconds);
            // args[i] is already the value here, because the line above moved i forward.
            if (!command.seconds) {
                return "--seconds needs a number above 0 and at most 86400, not '" + args[i] + "'";
            }
        } else if (arg == "--ram-gb") {
            if (!has_value) return std::string("--ram-gb needs a number");
            command.ram_gb = positive_number(args[++i], kMaxRamGb);
            if (!command.ram_gb) return "--ram-gb needs a number above 0, not '" + args[i] + "'";
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    // Reached when the arguments hold no --test at all. The checks on how options combine wait
    // until after the loop, so the order of the options does not matter.
    if (command.test.empty()) return std::string("--test needs cpu, ram, gpu or all");
    if (command.test == "storage" && !command.drive) {
        return std::string("--test storage needs --drive PATH (velmora --drives lists them)");
    }
    if (command.test != "storage" && command.drive) {
        return std::string("--drive goes with --test storage");
    }
    return command;
}

int run_test_command(const TestCommand& command, std::ostream& out,
                     const std::atomic<bool>& interrupt, TesterServices services) {
    // This path has its own lock, watcher and metrics, so it leaves before those below are set up.
    // Error text goes to out as well, and an exit code of 2 for an unknown drive is passed
    // through.
    if (command.test == "storage") {
        return run_storage_test_command(command.drive.value_or(""), command.data_folder, out,
                                        out, interrupt, services.run_command);
    }
    std::mutex out_lock;  // the interrupt watcher prints the abort step from its own thread
    MetricsLine board;
    const StepCallback print_step = [&](const std::string& title, const std::string& detail,
                                        const StepStatus& status) {
        std::lock_guard guard(out_lock);
        out << "[" << status << "] " << title << ": " << detail << std::endl;
    };
    DiagnosticTester tester(
        print_step, [](double) {},
        [&](const MetricsUpdate& m) {
            // Metrics may arrive while the watcher prints, so the board shares the output lock.
            std::lock_guard guard(out_lock);
            board.merge(m);
        },
        std::move(services));

    std::atomic<bool> finished{false};
    // The tests below block this thread, so a second one has to look at the interrupt flag.
    std::thread watcher([&] {
        while (!finished.load()) {
            // Asked again whenever a test clears the flag as it begins, so an interrupt that
            // lands just before a test starts still stops it.
            if (interrupt.load() && !tester.stop_requested()) tester.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    bool passed = false;
    if (command.test == "cpu") {
        // Options left out fall back to defaults: 18 seconds for the cpu and gpu tests, 4 GB for
        // the ram test.
        passed = tester.run_cpu_test(command.seconds.value_or(18)).passed;
    } else if (command.test == "ram") {
        passed = tester.run_ram_test(command.ram_gb.value_or(4.0), 2);
    } else if (command.test == "gpu") {
        passed = tester.run_gpu_vram_test(command.seconds.value_or(18));
    } else {
        FullRunArguments args;
        // One --seconds value sets both durations, so "--seconds 30" means 30 for the CPU part and
        // 30 for the GPU part. Without it the defaults of FullRunArguments stay.
        if (command.seconds) args.cpu_seconds = args.gpu_seconds = *command.seconds;
        if (command.ram_gb) args.ram_gb = *command.ram_gb;
        // The first listed drive, as in the window; without one the storage step is skipped.
        StorageStep storage;
        // services was moved from when the tester was built, so the command runner has to be
        // reached through the tester.
        const DriveDiscovery found =
            DiagnosticTester::get_available_storage_drives(tester.services.run_command);
        if (!found.drives.empty()) {
            StorageBenchmarkOptions options;
            options.data_folder = command.data_folder;
            tester.set_storage_options(options);
            // The step keeps its own copy of the drive but only a reference to tester, so it must
            // not outlive this function.
            storage = [&tester, drive = found.drives.front()] {
                return std::optional<bool>(tester.run_storage_benchmark(drive, 128).ok);
            };
        }
        passed = run_full_system(tester, print_step, storage, args);
    }
    // Ends the watcher's loop; without it the join would wait forever.
    finished = true;
    watcher.join();

    std::lock_guard guard(out_lock);
    out << board.text() << std::endl;
    return passed ? 0 : 1;
}

}  // namespace velmora

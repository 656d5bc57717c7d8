#include "app_core/test_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

#include "app_core/full_system_run.h"

namespace velmora {
namespace {

constexpr double kMaxSeconds = 24 * 3600;  // s
constexpr double kMaxRamGb = 1 << 20;      // GB

std::optional<double> positive_number(const std::string& text, double limit) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0 || value > limit) {
        return std::nullopt;
    }
    return value;
}

// Keeps the latest value of every key in the order keys first appeared.
class MetricsBoard {
public:
    void merge(const MetricsUpdate& m) {
        for (const auto& [key, value] : m) {
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const auto& e) { return e.first == key; });
            if (it == entries_.end()) {
                entries_.emplace_back(key, value);
            } else {
                it->second = value;
            }
        }
    }
    std::string line() const {
        std::string text = "[METRICS]";
        if (entries_.empty()) return text + " (none)";
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            text += (i == 0 ? " " : " | ") + entries_[i].first + ": " + entries_[i].second;
        }
        return text;
    }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace

bool wants_test_command(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--test") != args.end();
}

std::variant<TestCommand, std::string> parse_test_command(const std::vector<std::string>& args) {
    TestCommand command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--test") {
            if (!has_value) return std::string("--test needs cpu, ram, gpu or all");
            if (!command.test.empty()) return std::string("--test given twice");
            command.test = args[++i];
            if (command.test != "cpu" && command.test != "ram" && command.test != "gpu" &&
                command.test != "all") {
                return "unknown test '" + command.test + "': choose cpu, ram, gpu or all";
            }
        } else if (arg == "--seconds") {
            if (!has_value) return std::string("--seconds needs a number");
            command.seconds = positive_number(args[++i], kMaxSeconds);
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
    if (command.test.empty()) return std::string("--test needs cpu, ram, gpu or all");
    return command;
}

int run_test_command(const TestCommand& command, std::ostream& out,
                     const std::atomic<bool>& interrupt, TesterServices services) {
    std::mutex out_lock;  // the interrupt watcher prints the abort step from its own thread
    MetricsBoard board;
    const StepCallback print_step = [&](const std::string& title, const std::string& detail,
                                        const StepStatus& status) {
        std::lock_guard guard(out_lock);
        out << "[" << status << "] " << title << ": " << detail << std::endl;
    };
    DiagnosticTester tester(
        print_step, [](double) {},
        [&](const MetricsUpdate& m) {
            std::lock_guard guard(out_lock);
            board.merge(m);
        },
        std::move(services));

    std::atomic<bool> finished{false};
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
        passed = tester.run_cpu_test(command.seconds.value_or(18)).passed;
    } else if (command.test == "ram") {
        passed = tester.run_ram_test(command.ram_gb.value_or(4.0), 2);
    } else if (command.test == "gpu") {
        passed = tester.run_gpu_vram_test(command.seconds.value_or(18));
    } else {
        FullRunArguments args;
        if (command.seconds) args.cpu_seconds = args.gpu_seconds = *command.seconds;
        if (command.ram_gb) args.ram_gb = *command.ram_gb;
        // Drives are not discovered here, so the storage step is skipped.
        passed = run_full_system(tester, print_step, {}, args);
    }
    finished = true;
    watcher.join();

    std::lock_guard guard(out_lock);
    out << board.line() << std::endl;
    return passed ? 0 : 1;
}

}  // namespace velmora

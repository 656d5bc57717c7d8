#pragma once
// `velmora --test cpu|ram|gpu|all [--seconds N] [--ram-gb X]`: the stress engine without the
// window, for a shell, a script or a remote session.

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "stress_engine/tester_services.h"

namespace velmora {

struct TestCommand {
    std::string test;               // "cpu", "ram", "gpu" or "all"
    std::optional<double> seconds;  // s; the console's own durations when absent
    std::optional<double> ram_gb;   // GB; the console's own size when absent
};

inline constexpr const char* kTestUsage =
    "Usage: velmora --test cpu|ram|gpu|all [--seconds N] [--ram-gb X]\n"
    "\n"
    "Runs one stress test (or the full system run) without the window and prints each status\n"
    "step, then the last live figures. Defaults: 18 s for cpu and gpu, 4.0 GB and 2 passes for\n"
    "ram; all runs 14 s, 3.5 GB in 1 pass and 14 s. --seconds sets the cpu and gpu durations,\n"
    "--ram-gb the ram buffer size.\n"
    "Exit status: 0 passed, 1 a fault verdict, 2 bad arguments.\n";

// True when the arguments (without the program name) ask for a test run.
bool wants_test_command(const std::vector<std::string>& args);

// The command, or a one-line reason why the arguments are wrong.
std::variant<TestCommand, std::string> parse_test_command(const std::vector<std::string>& args);

// Runs the command, printing "[STATUS] title: detail" per step and a last metrics line to
// `out`. `interrupt` becoming true aborts the test as the Abort button does. Returns the exit
// status: 0 passed, 1 otherwise.
int run_test_command(const TestCommand& command, std::ostream& out,
                     const std::atomic<bool>& interrupt,
                     TesterServices services = default_tester_services());

}  // namespace velmora

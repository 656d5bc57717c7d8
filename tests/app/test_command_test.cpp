/*
 * Runs the command-line form of the hardware tests: arguments are parsed into either a command or
 * an error text, and a command is then run against a stream, an interrupt flag and a set of
 * services. The run checks use the default services with only the processor count replaced, so
 * real work is done and only the fixed parts of the printed text are compared.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app_core/test_command.h"

namespace velmora {
namespace {

TEST(TestCommand, ParsesTheCommandLine) {
    using Args = std::vector<std::string>;
    // When ok is false the remaining fields are not compared; the parser must then return a
    // non-empty message instead.
    struct Case {
        Args args;
        bool ok;
        std::string test;
        std::optional<double> seconds;
        std::optional<double> ram_gb;
    };
    // The refused lines cover a missing value, an unknown test, zero, negative, trailing text
    // ("5s"), nan, inf, an unknown option and a repeated one.
    const Case cases[] = {
        {{"--test", "cpu"}, true, "cpu", {}, {}},
        {{"--test", "all", "--seconds", "5", "--ram-gb", "0.5"}, true, "all", 5.0, 0.5},
        {{"--ram-gb", "2", "--test", "ram"}, true, "ram", {}, 2.0},
        {{"--test", "gpu", "--seconds", "2.5"}, true, "gpu", 2.5, {}},
        {{"--test"}, false, "", {}, {}},
        {{"--test", "disk"}, false, "", {}, {}},
        {{"--test", "cpu", "--seconds"}, false, "", {}, {}},
        {{"--test", "cpu", "--seconds", "0"}, false, "", {}, {}},
        {{"--test", "cpu", "--seconds", "-3"}, false, "", {}, {}},
        {{"--test", "cpu", "--seconds", "5s"}, false, "", {}, {}},
        {{"--test", "cpu", "--seconds", "nan"}, false, "", {}, {}},
        {{"--test", "ram", "--ram-gb", "inf"}, false, "", {}, {}},
        {{"--test", "cpu", "--headless"}, false, "", {}, {}},
        {{"--test", "cpu", "--test", "ram"}, false, "", {}, {}},
    };
    for (const Case& c : cases) {
        // True for malformed lines too: a bare "--test" still asks for this mode, so the parser
        // gets to report the mistake.
        ASSERT_TRUE(wants_test_command(c.args));
        const auto parsed = parse_test_command(c.args);
        const auto* command = std::get_if<TestCommand>(&parsed);
        // An ASSERT, because the code below reads whichever alternative the case expects.
        ASSERT_EQ(command != nullptr, c.ok) << ::testing::PrintToString(c.args);
        if (!command) {
            EXPECT_FALSE(std::get<std::string>(parsed).empty());
            continue;
        }
        EXPECT_EQ(command->test, c.test);
        EXPECT_EQ(command->seconds, c.seconds);
        EXPECT_EQ(command->ram_gb, c.ram_gb);
    }
    EXPECT_FALSE(wants_test_command({"--headless"}));
}

TEST(TestCommand, PrintsEveryStepAndTheLastFiguresAndExitsOnTheVerdict) {
    TesterServices services = default_tester_services();
    // Fixes the "2 worker threads" and "2/2 Active" texts on any machine.
    services.logical_processors = [] { return 2u; };
    std::atomic<bool> interrupt{false};

    std::ostringstream out;
    EXPECT_EQ(run_test_command({"cpu", 0.5, {}}, out, interrupt, services), 0);
    const std::string text = out.str();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the figures that follow vary.
    EXPECT_EQ(text.rfind("[RUNNING] CPU Stress Benchmark: Spinning up 2 worker threads across "
                         "all physical & logical cores...\n[SUCCESS] CPU Test Passed: Completed ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n[METRICS] cpu_cores_active: 2/2 Active | cpu_errors: 0 Errors | "
                        "cpu_ops_sec: "),
              std::string::npos)
        << text;

    // A buffer the machine cannot hold is a warning verdict: exit status 1.
    std::ostringstream ram_out;
    EXPECT_EQ(run_test_command({"ram", {}, 1.0e6}, ram_out, interrupt, services), 1);
    EXPECT_NE(ram_out.str().find("[WARNING] RAM Allocation Warning: "), std::string::npos);

    // Ctrl+C aborts like the Abort button: the verdict covers the work done.
    interrupt = true;
    // The flag is already set when the run begins, so the 600 seconds are not waited out. The
    // status is still 0 although a warning line is printed.
    std::ostringstream aborted;
    EXPECT_EQ(run_test_command({"cpu", 600.0, {}}, aborted, interrupt, services), 0);
    EXPECT_NE(aborted.str().find("[WARNING] Test Aborted: Stopping active benchmark gracefully..."),
              std::string::npos);
}

}  // namespace
}  // namespace velmora

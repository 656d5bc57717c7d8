/*
 * Runs real shell lines through run_command and checks what comes back: captured text, failure
 * kind, exit code and reason. The cases go from a clean run through non-zero exits to the two
 * limits, time and output size. The time-out case also reads /proc through process_alive, because
 * the returned result alone can't show whether a grandchild survived.
 */
#include "platform/command.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "support/temp_dir.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RunCommand, CapturesStandardOutputOnly) {
    const auto r = run_command("printf 'line one\\nline two'; echo noise >&2", 5.0);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.output, "line one\nline two");
}

TEST(RunCommand, StandardInputIsClosed) {
    // cat has to meet the end of its input at once; on an open terminal it would wait until the 5
    // s limit.
    const auto r = run_command("cat; echo done", 5.0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.output, "done\n");
}

TEST(RunCommand, ReportsFailureKinds) {
    const struct {
        const char* line;
        CommandFailure failure;
        int exit_code;
    } cases[] = {
        {"exit 3", CommandFailure::nonzero_exit, 3},
        {"echo partial; false", CommandFailure::nonzero_exit, 1},
        {"velmora-no-such-program-xyz --flag", CommandFailure::missing_program, 127},
    };
    for (const auto& c : cases) {
        const auto r = run_command(c.line, 5.0);
        EXPECT_EQ(r.failure, c.failure) << c.line;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.line;
        EXPECT_FALSE(r.reason.empty()) << c.line;
    }
}

// Running or sleeping; a killed process waiting for init to reap it does not count.
bool process_alive(pid_t pid) {
    // The first three fields are the pid, the name in parentheses and the state letter. A process
    // that is gone has no stat file, so extraction fails and gives false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_text, name, state;
    if (!(stat >> pid_text >> name >> state)) return false;
    return state != "Z" && state != "X";
}

TEST(RunCommand, TimeOutKillsTheWholeTreeWithinTheBound) {
    velmora::testing::TempDir dir;
    const auto pid_file = dir.path() / "child.pid";
    // The shell starts a sleeping grandchild and waits for it.
    const std::string line = "sleep 30 & echo $! > '" + pid_file.string() + "'; wait";
    const auto start = Clock::now();
    const auto r = run_command(line, 0.5);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(r.failure, CommandFailure::timeout);
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    pid_t child = 0;
    std::ifstream(pid_file) >> child;
    ASSERT_GT(child, 0);
    // Polls for up to 100 × 10 ms = 1 s, since a killed process can take a moment to leave /proc.
    for (int i = 0; i < 100 && process_alive(child); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(process_alive(child));
}

TEST(RunCommand, OutputBeyondTheCapIsAFailure) {
    // The 20 s limit leaves room for 20,000,000 bytes, so the size cap ends the run and not the
    // clock.
    const auto r = run_command("head -c 20000000 /dev/zero", 20.0);
    EXPECT_EQ(r.failure, CommandFailure::output_too_large);
    EXPECT_TRUE(r.output.empty());
}

}  // namespace
}  // namespace platform

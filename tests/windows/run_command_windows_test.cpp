// run_command through cmd.exe with real processes: this test program doubles as the helper.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <thread>

#include "platform/command.h"
#include "windows_test_support.h"

namespace {

using platform::CommandFailure;
using platform::run_command;

std::string quoted(const std::wstring& path) {
    const std::u8string utf8 = std::filesystem::path(path).u8string();
    return "\"" + std::string(utf8.begin(), utf8.end()) + "\"";
}

std::string helper(const std::string& arguments) {
    return quoted(velmora_test::own_executable()) + " --helper " + arguments;
}

TEST(RunCommandWindows, CapturesStandardOutputAndDiscardsStandardError) {
    const auto builtin = run_command("echo noise 1>&2 & echo hello", 10.0);
    EXPECT_TRUE(builtin.ok()) << builtin.reason;
    EXPECT_EQ(builtin.output, "hello\r\n");

    // More than the pipe holds: the reader must drain while the program still writes.
    const auto large = run_command(helper("print-bytes 3000000"), 20.0);
    ASSERT_TRUE(large.ok()) << large.reason;
    EXPECT_EQ(large.output, std::string(3000000, 'x'));
}

TEST(RunCommandWindows, ReportsFailureKinds) {
    const auto status = run_command("exit /b 3", 10.0);
    EXPECT_EQ(status.failure, CommandFailure::nonzero_exit);
    EXPECT_EQ(status.exit_code, 3);
    EXPECT_FALSE(status.reason.empty());

    const auto missing = run_command("velmora-no-such-program-4711 --version", 10.0);
    EXPECT_EQ(missing.failure, CommandFailure::missing_program);

    const auto flood = run_command(
        helper("print-bytes " + std::to_string(platform::kMaxCommandOutput + 1)), 60.0);
    EXPECT_EQ(flood.failure, CommandFailure::output_too_large);
    EXPECT_TRUE(flood.output.empty());
}

bool process_ended_within(DWORD pid, DWORD ms) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;  // already gone
    const bool ended = ::WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

DWORD read_pid(const std::filesystem::path& file) {
    std::ifstream in(file);
    DWORD pid = 0;
    in >> pid;
    return pid;
}

TEST(RunCommandWindows, TimeOutKillsTheWholeTree) {
    velmora_test::TempFolder folder(L"velmora-timeout");
    const std::filesystem::path base = folder.path() / L"pids";
    const auto start = std::chrono::steady_clock::now();
    const auto result = run_command(helper("sleep-with-child " + quoted(base.native())), 5.0);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.failure, CommandFailure::timeout);
    EXPECT_LT(took, 30.0);

    // The helper and its own child both sleep for a minute unless the time-out killed them.
    const DWORD parent = read_pid(base.native() + L".parent");
    const DWORD child = read_pid(base.native() + L".child");
    ASSERT_NE(parent, 0u) << "the helper never started";
    ASSERT_NE(child, 0u) << "the helper's child never started";
    EXPECT_TRUE(process_ended_within(parent, 5000));
    EXPECT_TRUE(process_ended_within(child, 5000));
}

// Commands run side by side (the sampler's GPU query, a scan, a crash-log query). If a command
// inherited whatever this process had made inheritable at that moment, such as another command's
// output pipe, that other command would wait for this one to end before seeing its own output end.
TEST(RunCommandWindows, CommandsInheritOnlyTheirStandardHandles) {
    velmora_test::TempFolder folder(L"velmora-inherit");
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));

    const std::filesystem::path pids = folder.path() / L"pids";
    const std::filesystem::path started = pids.native() + L".child";
    std::thread command([&] { run_command(helper("sleep " + quoted(pids.native())), 4.0); });
    for (int i = 0; i < 300 && !std::filesystem::exists(started); ++i) ::Sleep(10);
    const bool helper_started = std::filesystem::exists(started);

    // With our own write end closed, the pipe stays open only if the command holds a copy.
    ::CloseHandle(write_end);
    DWORD available = 0;
    const bool still_open =
        ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) != FALSE;
    command.join();
    ::CloseHandle(read_end);
    ASSERT_TRUE(helper_started) << "the helper never started";
    EXPECT_FALSE(still_open) << "a handle unrelated to the command reached it";
}

TEST(RunCommandWindows, RunsAProgramWhosePathHasNonAsciiLetters) {
    velmora_test::TempFolder folder(L"velmora-Zo\u00eb \u00dcn\u00efc\u00f8d\u00e9 \u0416");
    const std::filesystem::path copy = folder.path() / L"h\u00e9lper.exe";
    std::filesystem::copy_file(velmora_test::own_executable(), copy);
    const auto result = run_command(quoted(copy.native()) + " --helper print-bytes 5", 20.0);
    ASSERT_TRUE(result.ok()) << result.reason << " (exit status " << result.exit_code << ")";
    EXPECT_EQ(result.output, "xxxxx");
}

}  // namespace

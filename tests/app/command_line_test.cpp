// The velmora executable as a user starts it from a shell.

#include <chrono>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/command.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The defaults mark a failed start, which tests detect by pid not being above 0. The caller has to
// reap pid and close out.
struct Started {
    pid_t pid = -1;
    int out = -1;
};

// Starts velmora with a temporary home, no display and its standard output on a pipe.
Started start_velmora(const std::vector<std::string>& args, const std::string& home) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, and the read end, which only the
    // parent uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // This is the child's entire environment; nothing is inherited from the test run. envp only
    // points into these strings, so the vector is complete before the pointers are taken and lives
    // until after the spawn.
    std::vector<std::string> env = {"HOME=" + home, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {VELMORA_EXECUTABLE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    Started s;
    posix_spawn(&s.pid, VELMORA_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or reading would not reach the end of the
    // pipe after the child exits.
    close(fds[1]);
    s.out = fds[0];
    return s;
}

// Reads until `needle` appears, the pipe closes or the time is up.
std::string read_until(int fd, const std::string& needle, int timeout_ms) {
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (text.find(needle) == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms, so the deadline is checked again even when the child prints
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Exit status, or -1 when it was still running at the deadline (it is then killed).
int wait_exit(pid_t pid, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (Clock::now() < deadline) {
        // With WNOHANG, waitpid returns 0 while the child runs. A child ended by a signal is
        // reported as 128, whichever signal it was.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie remains.
    waitpid(pid, &status, 0);
    return -1;
}

TEST(CommandLine, HelpAndUnknownOptions) {
    const auto help = platform::run_command(std::string(VELMORA_EXECUTABLE) + " --help", 10.0);
    ASSERT_TRUE(help.ok());
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
    const auto bad = platform::run_command(std::string(VELMORA_EXECUTABLE) + " --bogus", 10.0);
    // An unknown option must end with status 2, distinct from the 1 expected below for a failed
    // start.
    EXPECT_EQ(bad.exit_code, 2);
}

TEST(CommandLine, HeadlessRunsUntilCtrlCAndCreatesItsFolders) {
    velmora::testing::TempDir home;
    Started s = start_velmora({"--headless"}, home.path().string());
    ASSERT_GT(s.pid, 0);
    // Waiting for the last expected words of the banner also shows that start-up is over, so the
    // folder check below does not race with the program.
    const std::string banner = read_until(s.out, "Ctrl+C", 10000);
    EXPECT_NE(banner.find("without a window"), std::string::npos) << banner;
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Velmora" / "logs"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the first tick
    // Sends the signal Ctrl+C would. The program has to handle it and exit with 0; if the signal
    // killed it, wait_exit would give 128.
    kill(s.pid, SIGINT);
    const std::string rest = read_until(s.out, "stopped", 5000);
    EXPECT_EQ(wait_exit(s.pid, 5000), 0);
    EXPECT_NE(rest.find("Velmora stopped."), std::string::npos);
    close(s.out);
}

TEST(CommandLine, NoPlaceForItsFilesIsAnErrorNotASilentRun) {
    velmora::testing::TempDir home;
    // A plain file takes the name of the data folder, so the folder cannot be created.
    std::ofstream(home.path() / "Velmora") << "a file where the data folder belongs";
    Started s = start_velmora({"--headless"}, home.path().string());
    ASSERT_GT(s.pid, 0);
    const std::string text = read_until(s.out, "\n", 10000);
    EXPECT_EQ(wait_exit(s.pid, 5000), 1);
    // The pipe carries standard output only, so the message has to be printed there, within what
    // was read up to the first line break.
    EXPECT_NE(text.find("cannot start"), std::string::npos) << text;
    close(s.out);
}

}  // namespace

// Runs a shell line in its own process group so that a time-out can kill everything it started.

#include "platform/command.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on whichever path leaves the scope. Copying is disabled
// because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

CommandResult failure(CommandFailure kind, std::string reason, std::string output = {}) {
    CommandResult r;
    r.failure = kind;
    r.reason = std::move(reason);
    r.output = std::move(output);
    return r;
}

// The negative pid addresses the whole process group, whose id equals the shell's pid because of
// how it is spawned. Only the shell is waited for, so it does not stay behind as a zombie; call
// this only while the shell has not been reaped yet.
void kill_group_and_reap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the shell to end until the deadline; false when it is still running then.
bool wait_until(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// Spawns the shell with its output on a pipe, reads until end of file, then collects the exit
// status. One deadline covers both the reading and the waiting.
CommandResult run_command(const std::string& command_line, double timeout_s) {
    int pipe_fds[2];
    // Close-on-exec keeps the original pipe ends out of the shell; the copy that dup2 makes for
    // its standard output does not carry the flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return failure(CommandFailure::start_failed, std::string("pipe: ") + std::strerror(errno));
    }
    FileDescriptor read_end(pipe_fds[0]);
    FileDescriptor write_end(pipe_fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the shell the leader of a new group numbered like its pid, which
    // kill_group_and_reap relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    // Blocked and ignored signals survive an exec, so the mask is emptied here and three signals
    // are put back to their defaults below; otherwise the command would inherit this process's
    // choices.
    posix_spawnattr_setsigmask(&attr, &no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    sigaddset(&default_signals, SIGINT);
    sigaddset(&default_signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &default_signals);

    const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
    pid_t pid = -1;
    const int spawn_error = ::posix_spawn(&pid, "/bin/sh", &actions, &attr,
                                          const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its own write end, or the pipe would still have a writer and the read
    // loop would never see end of file.
    write_end.reset();
    if (spawn_error != 0) {
        return failure(CommandFailure::start_failed,
                       std::string("could not start the shell: ") + std::strerror(spawn_error));
    }

    // A zero, negative or NaN time-out becomes 0, so the first pass of the loop already reports a
    // time-out.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timeout_s > 0 ? timeout_s : 0));
    std::string output;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                Clock::now());
        if (left.count() <= 0) {
            kill_group_and_reap(pid);
            return failure(CommandFailure::timeout, "the command did not finish in time", output);
        }
        pollfd pfd{read_end.get(), POLLIN, 0};
        // The cast above rounds down, so one millisecond is added: with 5.7 ms left the count is 5
        // and poll waits up to 6, waking after the deadline instead of spinning just before it.
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            kill_group_and_reap(pid);
            return failure(CommandFailure::start_failed,
                           std::string("poll: ") + std::strerror(errno));
        }
        if (ready == 0) continue;
        const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        // End of file comes once every holder of the write end has closed it; a background child
        // that keeps the shell's output open therefore delays this until it ends or the deadline
        // passes.
        if (n == 0) break;
        // Checked before appending, so the collected text never exceeds the limit. The partial
        // output is not handed back in this case, unlike on a time-out.
        if (output.size() + static_cast<std::size_t>(n) > kMaxCommandOutput) {
            kill_group_and_reap(pid);
            return failure(CommandFailure::output_too_large, "the command printed too much");
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }

    int status = 0;
    // The shell can close its output and keep running, so end of file alone does not mean it has
    // ended.
    if (!wait_until(pid, deadline, status)) {
        kill_group_and_reap(pid);
        return failure(CommandFailure::timeout, "the command did not finish in time", output);
    }

    CommandResult result;
    result.output = std::move(output);
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Follows the shell convention for signals: death by SIGKILL (9) gives 137.
        result.exit_code = 128 + WTERMSIG(status);
    }
    // The shell exits with 127 when it cannot find a command; a program that itself returns 127 is
    // reported the same way.
    if (result.exit_code == 127) {
        result.failure = CommandFailure::missing_program;
        result.reason = "the program was not found";
    } else if (result.exit_code != 0) {
        result.failure = CommandFailure::nonzero_exit;
        result.reason = "the command exited with status " + std::to_string(result.exit_code);
    }
    return result;
}

}  // namespace platform

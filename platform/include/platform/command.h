#pragma once
// Running outside tools (PowerShell, nvidia-smi, lsblk, ...) through the system shell.

#include <functional>
#include <string>

namespace platform {

enum class CommandFailure {
    none,
    nonzero_exit,      // the command ran and reported an error
    missing_program,   // the shell could not find the program
    timeout,           // the time-out expired; the whole process tree was killed
    output_too_large,  // standard output exceeded kMaxCommandOutput; the tree was killed
    start_failed,      // the shell itself could not be started
};

struct CommandResult {
    CommandFailure failure = CommandFailure::none;
    int exit_code = 0;
    std::string output;  // standard output as the command printed it
    std::string reason;  // one line describing the failure; empty on success

    bool ok() const { return failure == CommandFailure::none; }
};

// Output above this is treated as a failure rather than held in memory. // bytes
inline constexpr std::size_t kMaxCommandOutput = 16u * 1024u * 1024u;

// Hands the whole line to the system shell (/bin/sh -c, or cmd.exe /c on Windows) with standard
// input closed and standard error discarded, and captures standard output. Never throws.
CommandResult run_command(const std::string& command_line, double timeout_s);

// The seam subsystems take at construction, so tests can substitute a recording runner.
using CommandRunner = std::function<CommandResult(const std::string&, double)>;

inline CommandRunner system_command_runner() { return &run_command; }

}  // namespace platform

#pragma once
// `velmora --drives` and `velmora --test storage --drive PATH`: drive discovery and the storage
// benchmark without the window.

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "platform/command.h"

namespace velmora {

// Prints the discovered drives to `out` as indented JSON text and returns 0; when discovery
// fails, prints "No drives could be listed: {reason}" to `err` and returns 1.
int run_drives_command(std::ostream& out, std::ostream& err,
                       const platform::CommandRunner& run = platform::system_command_runner());

// Benchmarks the listed drive whose path is `drive_path` (128 MB, its test folder chosen with
// `data_folder` as in the window), printing "[STATUS] title: detail" per step and a last
// "[METRICS]" line to `out`. `interrupt` becoming true aborts it as the Abort button does.
// Returns 0 when the benchmark gave ok, 1 when it did not or discovery failed, 2 when no listed
// drive has that path (the reason and the listed paths go to `err`).
int run_storage_test_command(
    const std::string& drive_path, const std::filesystem::path& data_folder, std::ostream& out,
    std::ostream& err, const std::atomic<bool>& interrupt,
    const platform::CommandRunner& run = platform::system_command_runner());

}  // namespace velmora

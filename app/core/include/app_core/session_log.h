#pragma once
// The session log: one CSV row per sampler tick in the logs folder, each forced to disk at once
// so a frozen or crashed machine keeps every second up to the freeze.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"

namespace velmora {

inline constexpr const char* kSessionLogPrefix = "crash_activity_log_";

// A file opened for writing, replaced if it existed. Every failure comes back as a reason.
class LogFile {
  public:
    // Creates (or replaces) the file; nullptr and the reason when it cannot be created.
    static std::shared_ptr<LogFile> create(const std::filesystem::path& path, std::string& reason);

    explicit LogFile(std::FILE* file) : file_(file) {}
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool write(std::string_view text, std::string& reason);
    // Hands the buffered text to the system and asks it to put the data on disk.
    bool flush(std::string& reason);
    // Flushes and closes, ignoring failures of either; later writes fail.
    void close();
    bool is_open() const { return file_ != nullptr; }

  private:
    std::FILE* file_;
};

// CSV rows in the system's form (see common/csv.h) onto a log file.
class CsvWriter {
  public:
    explicit CsvWriter(std::shared_ptr<LogFile> file) : file_(std::move(file)) {}
    bool writerow(const std::vector<std::string>& fields, std::string& reason);

  private:
    std::shared_ptr<LogFile> file_;
};

// The session log's path for a start at `stamp` ("%Y%m%d_%H%M%S"): crash_activity_log_<stamp>.csv,
// or with "_2", "_3", ... before ".csv" when that name is taken, so an earlier log of the same
// second is never replaced.
std::filesystem::path session_log_path(const std::filesystem::path& logs_dir,
                                       const std::string& stamp);

// The 16 column names.
std::vector<std::string> session_log_header();
// The 16 fields of one snapshot; the two largest processes as "name:123MB", empty when absent.
std::vector<std::string> session_log_row(const ActivitySnapshot& s);

}  // namespace velmora

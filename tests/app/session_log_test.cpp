// Session log files: their names, header and rows, byte for byte, each on disk once flushed.

#include <gtest/gtest.h>

#include "app_core/session_log.h"
#include "file_bytes.h"
#include "sample_snapshot.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::TempDir;

// Rows end in a carriage return and line feed, and there are just two process columns.
constexpr const char* kHeader =
    "Timestamp,CPU_Percent,RAM_Used_GB,RAM_Total_GB,RAM_Percent,Commit_Used_GB,Commit_Total_GB,"
    "Commit_Percent,GPU_Util_Percent,GPU_VRAM_Used_MB,GPU_VRAM_Total_MB,GPU_Temp_C,PCIe_Link,"
    "GPU_Power_W,Top_Process_1,Top_Process_2\r\n";

// The comma and quotes in the first name force the writer to quote that field and double the inner
// quotes. 10.256 must round to 10.26, and the third process must not appear, since the header has
// room for two.
ActivitySnapshot busy_second() {
    ActivitySnapshot s = testing::sample_snapshot();
    s.cpu_pct = 3.0;
    s.ram_used_gb = 10.256;
    s.top_procs = {{4242, "Game, The \"Final\".exe", 2048.6, 0.0},
                   {77, "steam.exe", 300.4, 0.0},
                   {78, "third.exe", 100.0, 0.0}};
    return s;
}

TEST(SessionLog, RowsAreWrittenAndOnDiskAfterEachFlush) {
    TempDir folder;
    const auto path = folder.path() / "log.csv";
    std::string reason;
    auto file = LogFile::create(path, reason);
    ASSERT_TRUE(file) << reason;
    CsvWriter writer(file);

    // The flush is tried only if the write succeeded, so the reason printed belongs to the step
    // that failed.
    ASSERT_TRUE(writer.writerow(session_log_header(), reason) && file->flush(reason)) << reason;
    EXPECT_EQ(read_bytes(path), kHeader);

    ActivitySnapshot quiet;  // no process above 60 MB, the sampler's GPU defaults
    quiet.time = "2026-03-01 14:05:10";
    quiet.cpu_pct = 0.0;
    // Flushing after each row is what makes it visible to the separate read below. The quiet row
    // ends in two empty fields, which keeps its column count equal to the header's.
    ASSERT_TRUE(writer.writerow(session_log_row(busy_second()), reason) && file->flush(reason));
    ASSERT_TRUE(writer.writerow(session_log_row(quiet), reason) && file->flush(reason));

    // Read through a handle of its own while the log is still open.
    EXPECT_EQ(read_bytes(path),
              std::string(kHeader) +
                  "2026-03-01 14:05:09,3.0,10.26,31.70,32.3,1.50,4.00,37.5,45.0,512,8192,61,"
                  "Gen 3 @ x16,120.5,\"Game, The \"\"Final\"\".exe:2049MB\",steam.exe:300MB\r\n"
                  "2026-03-01 14:05:10,0.0,0.00,0.00,0.0,0.00,0.00,0.0,0.0,0,16311,0,"
                  "Gen 4 @ x8,0.0,,\r\n");

    // The writer outlives the close, and its next row must be refused with a reason.
    file->close();
    EXPECT_FALSE(writer.writerow(session_log_header(), reason));
    EXPECT_FALSE(reason.empty());
}

TEST(SessionLog, SameSecondGetsAFreshName) {
    TempDir folder;
    const std::string stamp = "20260301_140509";
    const auto first = session_log_path(folder.path(), stamp);
    EXPECT_EQ(first, folder.path() / "crash_activity_log_20260301_140509.csv");
    std::string reason;
    // The chosen name depends on which files exist, so each file has to be created before the next
    // name is asked for; the numbering starts at _2.
    ASSERT_TRUE(LogFile::create(first, reason));

    const auto second = session_log_path(folder.path(), stamp);
    EXPECT_EQ(second, folder.path() / "crash_activity_log_20260301_140509_2.csv");
    ASSERT_TRUE(LogFile::create(second, reason));
    EXPECT_EQ(session_log_path(folder.path(), stamp),
              folder.path() / "crash_activity_log_20260301_140509_3.csv");
}

TEST(SessionLog, FailuresComeBackAsReasons) {
    TempDir folder;
    std::string reason;
    // Creating a log does not create its parent folder.
    EXPECT_FALSE(LogFile::create(folder.path() / "gone" / "log.csv", reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // /dev/full opens normally but fails every write for lack of space.
    auto full = LogFile::create("/dev/full", reason);
    ASSERT_TRUE(full) << reason;
    CsvWriter writer(full);
    reason.clear();
    // Buffering decides whether the row or the flush meets the error, so either one may fail here.
    const bool written = writer.writerow(session_log_header(), reason) && full->flush(reason);
    EXPECT_FALSE(written);
    EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
}

}  // namespace
}  // namespace velmora

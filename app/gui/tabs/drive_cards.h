#pragma once
// The storage drive cards of the stress tab: one card per discovered drive with its health
// score, its last speeds and its own benchmark button; or one line when no drive was listed.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "platform/storage_io.h"
#include "stress_engine/drive_discovery.h"
#include "stress_engine/storage_benchmark.h"

namespace velmora {

// The widgets of one drive's card.
struct DriveCardWidgets {
    QFrame* card = nullptr;
    QLabel* lbl_score = nullptr;
    QLabel* lbl_write = nullptr;
    QLabel* lbl_read = nullptr;
    QPushButton* btn_run = nullptr;
};

// "Benchmark " and the drive: its letter and colon ("D:") where drives are letters, the whole
// mount point ("/mnt/games") where they are mount points.
QString drive_button_text(const std::string& path, platform::DriveListing listing);

// "#4CAF50" for a score of 85 or more, "#FF9800" below.
QString score_colour(int health_score);

class DriveCards {
  public:
    using BenchmarkAction = std::function<void(const DriveInfo&)>;

    // The cards go into `list`, one under the other; `on_benchmark` runs for a card's button.
    DriveCards(QWidget* list, BenchmarkAction on_benchmark,
               platform::DriveListing listing = platform::native_drive_listing());

    // Destroys every widget in the list and clears `drive_cards`, then adds one card per drive
    // or, when the listing failed or found nothing, one line saying so.
    void populate(const DriveDiscovery& found);

    // The card update after a benchmark that gave ok; nothing for a path without a card.
    void show_result(const std::string& path, const StorageBenchmarkResult& result);

    // Cards by drive path; a later drive with the same path replaces the entry.
    std::map<std::string, DriveCardWidgets> drive_cards;

    // The line shown instead of cards; nullptr while cards are shown.
    QLabel* lbl_no_drives = nullptr;

  private:
    DriveCardWidgets add_card(const DriveInfo& drive);
    void clear();

    QWidget* list_;
    BenchmarkAction on_benchmark_;
    platform::DriveListing listing_;
};

}  // namespace velmora

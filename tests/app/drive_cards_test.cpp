// The drive cards, offscreen: texts, colours, buttons, the result update and the no-drives line.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui_fixture.h"
#include "style.h"
#include "tabs/drive_cards.h"

namespace velmora {
namespace {

// Fills a bare list widget inside a scroll area from hand-made drive entries and reads the outcome
// back from the live child widgets. `drive` takes the fields that vary between cards and fixes the
// rest, and `label_texts` gathers the text of every label below a widget. A test hands a
// DriveDiscovery to `populate`, then clicks buttons or calls `show_result`, and compares the map
// `drive_cards`, which is keyed by path, with what the list really contains. Button presses come
// back through the callback into `pressed`.
DriveInfo drive(std::string path, std::string label, int score, std::optional<std::string> name,
                std::optional<std::string> health) {
    DriveInfo d;
    d.device_id = "0";
    d.name = std::move(name);
    d.path = std::move(path);
    d.type = "SSD (NVMe)";
    d.health = std::move(health);
    d.health_score = score;
    d.size_gb = 477;
    d.free_gb = 111;
    d.label = std::move(label);
    return d;
}

QStringList label_texts(QWidget* w) {
    QStringList texts;
    for (auto* l : w->findChildren<QLabel*>()) texts << l->text();
    return texts;
}

class DriveCardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scroll.resize(1200, 400);
        scroll.setWidgetResizable(true);
        // The scroll area takes ownership of the list here, so the fixture has no delete of its
        // own for it.
        scroll.setWidget(list);
    }
    // Members are built in declaration order, so this must stay above scroll and list: Qt aborts
    // when a widget is created before the application object.
    QApplication& app = testing::gui_application();  // before any widget
    QScrollArea scroll;
    QWidget* list = new QWidget;
    std::vector<DriveInfo> pressed;
};

TEST_F(DriveCardsTest, OneCardPerDriveWithItsTextsColoursAndButton) {
    DriveCards cards(
        list, [this](const DriveInfo& d) { pressed.push_back(d); },
        platform::DriveListing::powershell_queries);
    DriveDiscovery found;
    // Two entries share the path C:\, which is the map key, so three cards on screen leave two map
    // entries. The drive without a name and health shows the word None in both places.
    found.drives = {drive("C:\\", "OS Drive", 100, "TEAM TM8FP6512G", "Healthy"),
                    drive("D:\\", "Local Disk", 65, std::nullopt, std::nullopt),
                    drive("C:\\", "Second C", 100, "Other Disk", "Healthy")};
    cards.populate(found);
    scroll.show();

    EXPECT_EQ(cards.drive_cards.size(), 2u);
    EXPECT_EQ(list->findChildren<QPushButton*>().size(), 3);  // both C: cards stay on screen
    const QStringList texts = label_texts(list);
    for (const char* expected :
         {"C:\\ [OS Drive]", "TEAM TM8FP6512G • SSD (NVMe) • 111 GB free of 477 GB", "100%",
          "SMART: Healthy", "D:\\ [Local Disk]", "None • SSD (NVMe) • 111 GB free of 477 GB", "65%",
          "SMART: None", "Write: -- MB/s", "Read:  -- MB/s"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    const DriveCardWidgets& d = cards.drive_cards.at("D:\\");
    EXPECT_TRUE(d.lbl_score->styleSheet().contains("#FF9800"));
    EXPECT_TRUE(cards.drive_cards.at("C:\\").lbl_score->styleSheet().contains("#4CAF50"));
    EXPECT_EQ(d.btn_run->text(), "Benchmark D:");
    EXPECT_EQ(d.btn_run->width(), 130);
    EXPECT_EQ(d.btn_run->height(), 32);

    d.btn_run->click();
    cards.drive_cards.at("C:\\").btn_run->click();
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].path, "D:\\");
    EXPECT_EQ(pressed[1].label, "Second C");  // the later card owns the path

    // Only the later C: card receives results.
    cards.show_result("C:\\", {true, 1834.46, 2210.04, 85});
    const DriveCardWidgets& c = cards.drive_cards.at("C:\\");
    // Speeds are rounded to one decimal: 1834.46 becomes 1834.5 and 2210.04 becomes 2210.0.
    EXPECT_EQ(c.lbl_write->text(), "Write: 1834.5 MB/s");
    EXPECT_TRUE(c.lbl_write->styleSheet().contains("#81D4FA"));
    EXPECT_EQ(c.lbl_read->text(), "Read:  2210.0 MB/s");
    EXPECT_TRUE(c.lbl_read->styleSheet().contains("#A5D6A7"));
    EXPECT_EQ(c.lbl_score->text(), "85%");
    EXPECT_TRUE(c.lbl_score->styleSheet().contains("#4CAF50"));
    // Two placeholders remain: one on the first C: card, which the map no longer reaches, and one
    // on D:, which has no result yet.
    EXPECT_EQ(label_texts(list).count("Write: -- MB/s"), 2);
    cards.show_result("Z:\\", {true, 1, 1, 40});  // no such card: nothing happens
    cards.show_result("D:\\", {true, 30.0, 19.9, 80});
    // A score of 80 is still orange while 85 was green above, so the colour changes somewhere
    // above 80 and no higher than 85.
    EXPECT_TRUE(d.lbl_score->styleSheet().contains("#FF9800"));

    list->grab().save("/tmp/velmora_drive_cards.png");
}

TEST_F(DriveCardsTest, ButtonNamesTheMountPointOnLinux) {
    EXPECT_EQ(drive_button_text("/mnt/games", platform::DriveListing::lsblk),
              "Benchmark /mnt/games");
    // With lsblk the path is kept whole, so the root still has a name on its button; the Windows
    // path below loses its trailing backslash.
    EXPECT_EQ(drive_button_text("/", platform::DriveListing::lsblk), "Benchmark /");
    EXPECT_EQ(drive_button_text("E:\\", platform::DriveListing::powershell_queries),
              "Benchmark E:");
}

TEST_F(DriveCardsTest, FailedListingShowsOneLineAndRepopulatingClearsTheCards) {
    DriveCards cards(
        list, [](const DriveInfo&) {}, platform::DriveListing::lsblk);
    DriveDiscovery found;
    found.drives = {drive("/", "Local Disk", 65, "Disk", "Unknown")};
    cards.populate(found);
    ASSERT_EQ(cards.drive_cards.size(), 1u);

    cards.populate(DriveDiscovery{{}, "lsblk failed: the program was not found"});
    scroll.show();
    EXPECT_TRUE(cards.drive_cards.empty());
    // findChildren walks the real widget tree, so a card from the first populate that was merely
    // hidden would still be counted here.
    EXPECT_TRUE(list->findChildren<QPushButton*>().isEmpty());
    ASSERT_NE(cards.lbl_no_drives, nullptr);
    EXPECT_EQ(label_texts(list),
              QStringList{"No drives could be listed: lsblk failed: the program was not found"});
    list->grab().save("/tmp/velmora_drive_cards_none.png");
}

}  // namespace
}  // namespace velmora

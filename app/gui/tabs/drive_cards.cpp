/*
 * Turns the outcome of a drive discovery into a column of cards, or one line of text, inside a
 * widget supplied by the caller. populate() empties the list, builds the cards anew and records
 * their labels and buttons in drive_cards; show_result() later looks a card up there by its drive
 * path and rewrites its figures. The widgets belong to Qt's parent tree, so the pointers in the
 * map hold only until the next populate(). A click on a card's button passes that card's drive to
 * the callback given at construction.
 */
#include "tabs/drive_cards.h"

#include <fmt/format.h>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "common/text_format.h"
#include "style.h"

namespace velmora {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A see-through box with its own vertical layout, so each group of labels is centred in the card's
// height as a unit. With stretch 0 the box keeps the width it needs; with stretch 1 it takes what
// is left over.
QVBoxLayout* column(QWidget* parent, QBoxLayout* into, int stretch) {
    auto* box = new QWidget(parent);
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    into->addWidget(box, stretch, Qt::AlignVCenter);
    return layout;
}

}  // namespace

QString drive_button_text(const std::string& path, platform::DriveListing listing) {
    const std::string drive =
        listing == platform::DriveListing::powershell_queries ? cut_code_points(path, 2) : path;
    return "Benchmark " + q(drive);
}

QString score_colour(int health_score) { return health_score >= 85 ? "#4CAF50" : "#FF9800"; }

DriveCards::DriveCards(QWidget* list, BenchmarkAction on_benchmark, platform::DriveListing listing)
    : list_(list), on_benchmark_(std::move(on_benchmark)), listing_(listing) {
    // A layout that is already there is kept, but it must be a box layout: populate() and
    // add_card() cast it to QBoxLayout.
    if (list_->layout() == nullptr) {
        auto* layout = new QVBoxLayout(list_);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
    }
}

void DriveCards::clear() {
    // Reset before the widgets go, so neither member is left pointing at a destroyed card or
    // label.
    drive_cards.clear();
    lbl_no_drives = nullptr;
    QLayout* layout = list_->layout();
    // takeAt() hands over the item and returns null once the layout is empty. Deleting an item
    // does not delete its widget, hence the two deletes; the trailing stretch is an item without a
    // widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    // Anything parented to the list without being laid out goes too.
    for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

void DriveCards::populate(const DriveDiscovery& found) {
    clear();
    auto* layout = static_cast<QBoxLayout*>(list_->layout());
    // A failed listing and an empty one both end in a single label; just the reason in its text
    // differs.
    if (!found.ok() || found.drives.empty()) {
        const std::string reason =
            found.ok() ? "no disk with a drive letter or a mounted filesystem was found"
                       : found.error;
        lbl_no_drives = style::make_label(list_, q("No drives could be listed: " + reason), 12,
                                          false, "#FFB74D");
        lbl_no_drives->setObjectName("lbl_no_drives");
        lbl_no_drives->setWordWrap(true);
        layout->addWidget(lbl_no_drives);
        layout->addStretch(1);
        return;
    }
    // If two drives share a path, both cards appear but the map keeps the later one, so
    // show_result() updates that one alone.
    for (const DriveInfo& drive : found.drives) drive_cards[drive.path] = add_card(drive);
    // Takes the spare height below the last card, so the cards stay together at the top.
    layout->addStretch(1);
}

// Lays the card out as a row of name and details, score, speeds and button. Only the first group
// stretches. The speeds show dashes until show_result() fills them in.
DriveCardWidgets DriveCards::add_card(const DriveInfo& drive) {
    DriveCardWidgets w;
    w.card = style::make_frame(list_, "#3A3A3A", 8);  // lighter than the list behind it
    w.card->setProperty("drive_path", q(drive.path));
    auto* row = new QHBoxLayout(w.card);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(18);

    auto* info = column(w.card, row, 1);
    const QString heading = q(fmt::format("{} [{}]", drive.path, drive.label));
    const QString details = q(fmt::format("{} • {} • {} GB free of {} GB", MaybeText{drive.name},
                                          drive.type, drive.free_gb, drive.size_gb));
    for (QLabel* label : {style::make_label(w.card, heading, 14, true, "#64B5F6"),
                          style::make_label(w.card, details, 11, false, "gray")}) {
        // A long mount point or model name is cut at the column's edge rather than pushing
        // the score, speeds and button off the card; the whole text shows on hover.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setToolTip(label->text());
        info->addWidget(label);
    }

    auto* score = column(w.card, row, 0);
    w.lbl_score = style::make_label(w.card, q(fmt::format("{}%", drive.health_score)), 22, true,
                                    score_colour(drive.health_score));
    w.lbl_score->setAlignment(Qt::AlignCenter);
    score->addWidget(w.lbl_score);
    auto* smart = style::make_label(w.card, q(fmt::format("SMART: {}", MaybeText{drive.health})),
                                    10, false, "gray");
    smart->setAlignment(Qt::AlignCenter);
    // The same width on every card, so the columns line up from card to card.
    smart->setMinimumWidth(std::max(smart->fontMetrics().horizontalAdvance("SMART: Unhealthy"),
                                    w.lbl_score->fontMetrics().horizontalAdvance("100%")));
    score->addWidget(smart);

    auto* speeds = column(w.card, row, 0);
    w.lbl_write = style::make_label(w.card, "Write: -- MB/s", 12, true);
    w.lbl_read = style::make_label(w.card, "Read:  -- MB/s", 12, true);
    // Room for the widest speed a fast drive gives, so the column does not jump or cut it.
    w.lbl_write->setMinimumWidth(
        w.lbl_write->fontMetrics().horizontalAdvance("Write: 99999.9 MB/s"));
    speeds->addWidget(w.lbl_write);
    speeds->addWidget(w.lbl_read);

    w.btn_run = style::make_button(w.card, drive_button_text(drive.path, listing_),
                                   style::kAccentBlue, style::kAccentBlueHover, 0, 32);
    // 130 wide; a mount point longer than that holds widens the button rather than being cut.
    w.btn_run->setMinimumWidth(130);
    w.btn_run->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(w.btn_run, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The drive is captured by value because the discovery passed to populate() may be gone by the
    // time of the click. `this` is captured as a bare pointer, so the DriveCards object must
    // outlive its buttons.
    QObject::connect(w.btn_run, &QPushButton::clicked, w.btn_run,
                     [this, drive] { on_benchmark_(drive); });

    static_cast<QBoxLayout*>(list_->layout())->addWidget(w.card);
    return w;
}

// The path must equal the map's key exactly. A result for a drive that a later populate() no
// longer listed is dropped.
void DriveCards::show_result(const std::string& path, const StorageBenchmarkResult& result) {
    const auto it = drive_cards.find(path);
    if (it == drive_cards.end()) return;
    const DriveCardWidgets& w = it->second;
    // One decimal place: 3512.46 shows as "Write: 3512.5 MB/s".
    w.lbl_write->setText(q(fmt::format("Write: {:.1f} MB/s", result.write_speed)));
    style::set_label_colour(w.lbl_write, "#81D4FA");
    w.lbl_read->setText(q(fmt::format("Read:  {:.1f} MB/s", result.read_speed)));
    style::set_label_colour(w.lbl_read, "#A5D6A7");
    // The benchmark's own score replaces the one from discovery, and the colour is chosen again
    // with it: a change from 85 to 84 turns the label from green to orange.
    w.lbl_score->setText(q(fmt::format("{}%", result.health_score)));
    style::set_label_colour(w.lbl_score, score_colour(result.health_score));
}

}  // namespace velmora

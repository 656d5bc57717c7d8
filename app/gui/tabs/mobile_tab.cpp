/*
 * Fills the frame once, at construction, with two boxes side by side: the QR code and address on
 * the left, a feature list and a copy button on the right. build() asks the telemetry server for
 * the image and address a single time and keeps both in members, and copy_url() reuses the stored
 * text. The server's status is also read just once there. The app's telemetry_server must
 * therefore exist, and its start must have succeeded or failed, before this tab is constructed.
 */
#include "tabs/mobile_tab.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QVBoxLayout>

#include "dialogs.h"
#include "style.h"
#include "velmora_app.h"

namespace velmora {
namespace {

constexpr const char* kAccentSky = "#38BDF8";
constexpr const char* kAddressFill = "#1E293B";
constexpr const char* kWarningAmber = "#FBBF24";
constexpr int kQrDisplayPixels = 240;
constexpr int kFeatureWrapPixels = 450;

const char* const kFeatureLines[] = {
    "✨ Real-Time Telemetry: CPU, GPU, System RAM, VRAM, and Virtual Commit.",
    "🎮 Live Gaming FPS Counter & Input Latency (ms) delay tracking.",
    "🔄 Adaptive View: Fully responsive in both Portrait and Landscape orientations.",
    "💡 Always-On Screen: Uses mobile screen wake-lock to prevent phone sleep during gaming sessions.",
    "📊 Customizable Dashboard: Supports live graphical meters, numeric readouts, or both.",
    "📈 On-Device History Logging: Track and log resource curves over gaming sessions.",
    "🔒 100% Local & Private: Broadcasts directly over your home Wi-Fi network.",
};

// Stacks widgets top to bottom with the gaps given above and below each, as the boxes of this
// tab are laid out: the gap between two widgets is the one's "below" plus the other's "above".
class Column {
public:
    // The box owns the layout, so a Column can go out of scope once finish() has run. Margins and
    // spacing are zero so that the gaps passed to add() are the whole distance.
    explicit Column(QWidget* box) : layout_(new QVBoxLayout(box)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }
    // The gap below a widget is held back in pending_ and added with the next one's gap above: the
    // subtitle's 10 below and the QR code's 10 above put 20 pixels between them. An empty
    // alignment lets the widget fill the row between its side margins.
    void add(QWidget* widget, int above, int below, int sides, Qt::Alignment align) {
        layout_->addSpacing(pending_ + above);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(sides, 0, sides, 0);
        row->addWidget(widget, 0, align);
        layout_->addLayout(row);
        pending_ = below;
    }
    // A wrapped text as wide as the box allows, up to its own maximum, from the left edge.
    void add_wrapped(QLabel* label, int above, int below, int sides) {
        layout_->addSpacing(pending_ + above);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(sides, 0, sides, 0);
        // The label has the only stretch factor, so it takes the width first; the spacer gets what
        // remains once the label reaches its maximum.
        row->addWidget(label, 1);
        row->addStretch(0);
        layout_->addLayout(row);
        pending_ = below;
    }
    // Must be the last call: it adds the gap still held back from the last widget, then a stretch
    // that keeps the content at the top of the box.
    void finish() {
        layout_->addSpacing(pending_);
        layout_->addStretch(1);
    }

private:
    QVBoxLayout* layout_;
    // Gap owed below the last widget but not yet in the layout; 0 before the first widget.
    int pending_ = 0;
};

// Expects size × size bytes, one grey value per pixel, with no padding between rows. The row
// length is passed explicitly because QImage otherwise assumes rows aligned to four bytes: a
// 29-pixel row would be read as 32 bytes and the code would come out skewed. The QImage only
// borrows the pixels, so `image` has to live until the pixmap is made. A size of 0 or less gives a
// null pixmap.
QPixmap qr_pixmap(const QrImage& image) {
    if (image.size <= 0) return {};
    const QImage grey(image.pixels.data(), image.size, image.size, image.size,
                      QImage::Format_Grayscale8);
    // Nearest-neighbour scaling keeps the module edges sharp for the phone's camera.
    return QPixmap::fromImage(grey.scaled(kQrDisplayPixels, kQrDisplayPixels, Qt::IgnoreAspectRatio,
                                          Qt::FastTransformation));
}

}  // namespace

MobileTab::MobileTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) { build(); }

QString MobileTab::server_status_line(const VelmoraApp& app) {
    const auto& server = *app.telemetry_server;
    // The cases are tried in order: running gives the empty text, a port in use gets its own
    // message with the number, and any other failure shows the server's start_error().
    if (server.is_running()) return {};
    if (server.port_in_use()) {
        return QStringLiteral("⚠️ The phone server is not running: port %1 is in use.")
            .arg(server.port());
    }
    return QStringLiteral("⚠️ The phone server is not running: %1.")
        .arg(QString::fromStdString(server.start_error()));
}

void MobileTab::build() {
    const auto [image, url] = app_.telemetry_server->get_qr_image();
    url_ = QString::fromStdString(url);
    qr_pixmap_ = qr_pixmap(image);

    auto* outer = new QVBoxLayout(frame_);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* container = style::make_frame(frame_, style::kFrameFill, 10);
    outer->addWidget(container);

    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(15, 15, 15, 15);
    grid->setSpacing(30);
    // Equal stretch factors divide the spare width evenly between the two boxes.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    auto* left = style::make_frame(container, style::kInnerFill, 10);
    auto* right = style::make_frame(container, style::kInnerFill, 10);
    grid->addWidget(left, 0, 0);
    grid->addWidget(right, 0, 1);

    Column left_column(left);
    left_column.add(style::make_label(left, "📲 Scan with Phone Camera", 16, true, kAccentSky), 16, 4,
                    0, Qt::AlignHCenter);
    left_column.add(style::make_label(left, "Connect instantly from any phone on your local Wi-Fi",
                                      11, false, "gray"),
                    0, 10, 0, Qt::AlignHCenter);

    auto* qr = new QLabel(left);
    qr->setObjectName("lbl_qr_code");
    qr->setAttribute(Qt::WA_TranslucentBackground);
    if (!qr_pixmap_.isNull()) qr->setPixmap(qr_pixmap_);
    // Fixed even when there is no pixmap, so the column keeps its shape with an empty square in
    // place of the code.
    qr->setFixedSize(kQrDisplayPixels, kQrDisplayPixels);
    left_column.add(qr, 10, 10, 0, Qt::AlignHCenter);

    auto* address = style::make_frame(left, kAddressFill, 6);
    auto* address_row = new QHBoxLayout(address);
    address_row->setContentsMargins(10, 8, 10, 8);
    auto* url_label = new QLabel(QStringLiteral("Direct URL: %1").arg(url_), address);
    url_label->setObjectName("lbl_mobile_url");
    QFont mono = style::monospace_font(12);
    mono.setBold(true);
    url_label->setFont(mono);
    style::set_label_colour(url_label, kAccentSky);
    url_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_row->addWidget(url_label, 0, Qt::AlignHCenter);
    // Together with the empty alignment passed to add(), this makes the strip span the column,
    // less 20 pixels on each side, at a fixed height.
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    left_column.add(address, 10, 15, 20, {});

    const QString status = server_status_line(app_);
    // While the server runs, neither the line nor its gap is added.
    if (!status.isEmpty()) {
        auto* line = style::make_label(left, status, 11, false, kWarningAmber);
        line->setObjectName("lbl_server_status");
        left_column.add(line, 0, 10, 20, Qt::AlignHCenter);
    }
    left_column.finish();

    Column right_column(right);
    right_column.add(style::make_label(right, "📱 Tidewell Mobile Companion", 16, true), 20, 6, 20,
                     Qt::AlignLeft);
    for (const char* line : kFeatureLines) {
        auto* feature = style::make_label(right, QString::fromUtf8(line), 12);
        feature->setWordWrap(true);
        feature->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        feature->setMaximumWidth(kFeatureWrapPixels);
        // 4 above and 4 below leave 8 pixels between neighbouring features.
        right_column.add_wrapped(feature, 4, 4, 20);
    }
    auto* copy = new QPushButton(style::literal_text("📋 Copy Local Dashboard URL"), right);
    copy->setObjectName("btn_copy_url");
    copy->setFixedSize(200, 34);
    // The lambda holds a bare `this`, so the tab object must outlive the button.
    QObject::connect(copy, &QPushButton::clicked, copy, [this] { copy_url(); });
    right_column.add(copy, 20, 10, 20, Qt::AlignLeft);
    right_column.finish();
}

void MobileTab::copy_url() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Set before the message box opens, so the address can already be pasted while the box is
    // showing.
    clipboard->setText(url_);
    dialogs::information(frame_, "Copied", QStringLiteral("Copied %1 to clipboard!").arg(url_));
}

}  // namespace velmora

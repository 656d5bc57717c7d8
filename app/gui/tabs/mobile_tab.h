#pragma once
// The Phone Live Monitor tab: the QR code and the address of the phone page, what the phone
// companion offers, and a button that copies the address.

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace velmora {

class VelmoraApp;

class MobileTab {
public:
    // Builds the tab once; asks the server for its QR code and address once.
    MobileTab(VelmoraApp& app, QWidget* frame);

    // The address shown and copied, "http://{ip}:{port}".
    const QString& url() const { return url_; }

    // Puts the address on the clipboard and says so in an information box.
    void copy_url();

    // One line about the phone server being off, or an empty text while it runs.
    static QString server_status_line(const VelmoraApp& app);

private:
    void build();

    VelmoraApp& app_;
    QWidget* frame_;
    QString url_;
    // Held for the window's whole life so the label never loses its image.
    QPixmap qr_pixmap_;
};

}  // namespace velmora

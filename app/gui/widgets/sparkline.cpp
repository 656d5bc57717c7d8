/*
 * Keeps the newest values up to a fixed number of slots and paints them as a line with a shaded
 * area below. set_values trims and stores the list, then asks for a repaint; paintEvent maps each
 * value to a slot, so a short history starts part way across and grows leftwards from the right
 * edge.
 */
#include "widgets/sparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmora {

// At least two slots, because paintEvent divides the width by slots_ - 1.
Sparkline::Sparkline(QWidget* parent, const QColor& colour, std::size_t slot_count)
    : QWidget(parent), colour_(colour), slots_(std::max<std::size_t>(slot_count, 2)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(30);
}

void Sparkline::set_values(std::vector<double> values) {
    if (values.size() > slots_)
        values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(slots_));
    values_ = std::move(values);
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 2, -1, -2);

    // A faint base line so an empty graph still reads as a graph.
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    if (values_.empty()) return;

    const double step = area.width() / static_cast<double>(slots_ - 1);
    const auto point = [&](std::size_t i) {
        // Aligns the values to the right: with 60 slots and 3 values they take slots 57, 58 and
        // 59, and slot 59 times step is the full width.
        const double slot = static_cast<double>(slots_ - values_.size() + i);
        // Clamped only for drawing; values() still returns the figures as given.
        const double v = std::clamp(values_[i], 0.0, 100.0);
        return QPointF(area.left() + slot * step, area.bottom() - v / 100.0 * area.height());
    };

    QPainterPath line(point(0));
    for (std::size_t i = 1; i < values_.size(); ++i) line.lineTo(point(i));

    // The area is closed on a copy, so its sides and bottom are shaded but not stroked with the
    // line.
    QPainterPath fill = line;
    fill.lineTo(point(values_.size() - 1).x(), area.bottom());
    fill.lineTo(point(0).x(), area.bottom());
    fill.closeSubpath();
    QColor shade = colour_;
    shade.setAlpha(40);
    painter.fillPath(fill, shade);

    QColor stroke = colour_;
    stroke.setAlpha(200);
    painter.setPen(QPen(stroke, 1.4));
    painter.drawPath(line);
}

}  // namespace velmora

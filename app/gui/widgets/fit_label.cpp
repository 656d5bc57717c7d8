/*
 * Measures the text at each paint and, when it is too wide, draws it with a reduced copy of the
 * font, leaving the label's own font unchanged.
 */
#include "widgets/fit_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace velmora {

namespace {
constexpr double kSmallestPointSize = 6.0;
}

// Zero width lets a layout squeeze the label narrower than its text.
QSize FitLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    QFont f = font();
    const int needed = QFontMetrics(f).horizontalAdvance(text());
    if (needed > area.width() && needed > 0 && f.pointSizeF() > 0) {
        // For example, 20 pt text needing 200 pixels in 100 gives 10, then 9.8 after the 2%
        // margin; results under 6 become 6.
        const double scaled = f.pointSizeF() * area.width() / needed;
        f.setPointSizeF(std::max(kSmallestPointSize, scaled * 0.98));
    }
    painter.setFont(f);
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}

}  // namespace velmora

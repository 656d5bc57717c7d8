#pragma once
// A small, quiet line graph of a percentage over the activity ring: the newest value at the
// right edge, one step per second, 0 to 100 from bottom to top.

#include <QColor>
#include <QWidget>
#include <vector>

namespace velmora {

class Sparkline : public QWidget {
    Q_OBJECT
  public:
    Sparkline(QWidget* parent, const QColor& colour, std::size_t slot_count);

    // Replaces the values (oldest first; only the newest `slots` are drawn) and repaints.
    void set_values(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    std::size_t slots_;
    std::vector<double> values_;
};

}  // namespace velmora

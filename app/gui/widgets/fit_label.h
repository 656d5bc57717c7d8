#pragma once
// A label whose text shrinks to fit its width instead of widening the layout or being cut, so
// five cards stay equally wide at any window size. The font it is given is the largest it uses.

#include <QLabel>

namespace velmora {

class FitLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora

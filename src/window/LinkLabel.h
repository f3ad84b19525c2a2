#pragma once

#include <QLabel>

namespace window {

// A label that acts as a link: a pointing hand over it, clicked() on a left click, and on Space
// or Enter once Tab has brought the focus to it (a click does not take the focus). The focus
// shows as an outline. Screen readers see a link named by its text, which they can press.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent);

    // Acts as a click does.
    void Activate() { emit clicked(); }

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace window

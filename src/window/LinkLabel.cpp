#include "window/LinkLabel.h"

#include "window/AccessibleFactory.h"
#include "window/FocusOutline.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace window {
namespace {

// What a screen reader or voice control sees of a LinkLabel: a link that can be pressed. Qt's
// own interface for a label offers neither.
class LinkLabelAccessible : public QAccessibleWidget {
  public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return Label()->text().simplified();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            Label()->Activate();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

  private:
    LinkLabel* Label() const { return static_cast<LinkLabel*>(widget()); }
};

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory<LinkLabel, LinkLabelAccessible>();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Room for the focus outline around the text.
    setContentsMargins(3, 3, 3, 3);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that a press on a link never starts moving the window.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        DrawFocusOutline(painter, rect());
    }
}

}  // namespace window

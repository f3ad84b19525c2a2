/*
 * Paints a label's text after reformatting it with ShownText, and gives screen readers that same
 * reformatted text. It does this through an accessibility factory installed whenever a label is
 * made.
 */
#include "window/HintLabel.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include "window/AccessibleFactory.h"

namespace window {
namespace {

class HintLabelAccessible : public QAccessibleWidget {
  public:
    explicit HintLabelAccessible(HintLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            // Used only when no accessible name was set; an explicit name wins.
            return HintLabel::ShownText(static_cast<const HintLabel*>(widget())->text());
        }
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

HintLabel::HintLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory<HintLabel, HintLabelAccessible>();
}

QString HintLabel::ShownText(const QString& text) {
    QString lines = text;
    // CRLF is replaced first, so it becomes one line break instead of two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString shown;
    bool lineStart = true;
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype blanks = 0;
        while (i + blanks < lines.size() && lines[i + blanks] == QLatin1Char(' ')) {
            ++blanks;
        }
        if (blanks > 0) {
            // For "  a  b c", the leading pair stays, the pair between a and b goes and the single
            // blank stays, giving "  ab c".
            if (lineStart || blanks == 1) {
                shown += lines.mid(i, blanks);
            }
            i += blanks;
            lineStart = false;
            continue;
        }
        shown += lines[i];
        // Only a line feed starts a new line, so blanks right after it count as indentation.
        lineStart = lines[i] == QLatin1Char('\n');
        ++i;
    }
    return shown;
}

void HintLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Wraps whatever the label's wordWrap setting says.
    style()->drawItemText(&painter, contentsRect(),
                          static_cast<int>(alignment()) | Qt::TextWordWrap, palette(), isEnabled(),
                          ShownText(text()), foregroundRole());
}

}  // namespace window

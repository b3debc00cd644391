/*
 * Gives the monitor pane an accessible interface that presents it to screen readers as a
 * read-only, multi-line, selectable text, the way QTextEdit presents itself. The factory returns a
 * new AccessibleTrafficText only for a TrafficTextWidget; every text query is forwarded to the
 * pane's own offsets, lines, runs and selection, with its 64-bit positions passed through
 * clampedInt before they reach the int-based interface. Character and line boundaries are answered
 * from the pane's line index. Word, sentence and other boundaries fall back to
 * QAccessibleTextInterface's defaults, which read the whole text. Run attributes combine the
 * pane's base colour, the run's direction colour and the pane's font.
 */
#include "ui/TrafficTextAccessibility.h"

#include "monitor/ClampedInt.h"
#include "ui/TrafficTextWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kalvor {

namespace {

// Alpha is dropped, so the sent colour gives rgb(255,0,0).
QString rgb(const QColor& colour) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A font family in a text attribute, its separators escaped as QTextEdit does.
QString attributeFamily(QString family) {
    // The backslash comes first in the list, so the backslashes added for the later characters are
    // not escaped a second time; the family A,B becomes "A\,B" inside the quotes.
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'}) {
        family.replace(special, QString(u'\\') + special);
    }
    return u'"' + family + u'"';
}

// One object serves as both the widget interface and the text interface; interface_cast hands out
// the text side on request.
class AccessibleTrafficText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTrafficText(TrafficTextWidget* pane)
        : QAccessibleWidget(pane, QAccessible::EditableText) {}

    // Without this branch, a client asking for the text interface would get only what
    // QAccessibleWidget offers, and the pane's text could not be read.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // The base widget state is kept, and multi-line, read-only and selectable are added on top, so
    // focus and visibility still come from the widget.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    // The Value text is the pane's whole content, from offset 0 to characterCount.
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) {
            return pane()->text(0, pane()->characterCount());
        }
        return QAccessibleWidget::text(type);
    }

    // The pane has a single selection at index 0. Any other index, or no selection, reports the
    // empty range 0..0.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && pane()->hasSelection()) {
            *start = clampedInt(pane()->selectionStart());
            *end = clampedInt(pane()->selectionEnd());
        }
    }
    int selectionCount() const override { return pane()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Setting the cursor to where it already stands collapses the selection, because the pane's
    // setCursorPosition moves the caret without keeping the anchor.
    void removeSelection(int index) override {
        if (index == 0) {
            pane()->setCursorPosition(pane()->cursorPosition());
        }
    }
    // Indices other than 0 are ignored. The pane clamps both ends to the text.
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            pane()->setSelection(start, end);
        }
    }

    int cursorPosition() const override { return clampedInt(pane()->cursorPosition()); }
    void setCursorPosition(int position) override { pane()->setCursorPosition(position); }

    QString text(int start, int end) const override { return pane()->text(start, end); }
    int characterCount() const override { return clampedInt(pane()->characterCount()); }

    // The pane returns a null rectangle for offsets outside the text, and that is passed on as an
    // empty one. Otherwise the viewport-local rectangle is moved to screen coordinates and keeps
    // its size.
    QRect characterRect(int offset) const override {
        const QRect rect = pane()->characterRect(offset);
        if (rect.isNull()) {
            return {};
        }
        return {pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }

    // Returns -1 when the point lies on neither candidate character, for example in the margin or
    // past the end of a short line.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        const qint64 offset = pane()->offsetAt(local);
        // The nearest gap lies before the character under the point or after it.
        for (const qint64 candidate : {offset, offset - 1}) {
            if (pane()->characterRect(candidate).contains(local)) {
                return clampedInt(candidate);
            }
        }
        return -1;
    }

    // The end is scrolled to first and the start second, so a substring taller than the view ends
    // up with its start showing.
    void scrollToSubstring(int start, int end) override {
        pane()->ensureVisible(end);
        pane()->ensureVisible(start);
    }

    // A run with equal start and end stands for no run at the offset, and is reported as -1..-1
    // with no attributes. A font sized in pixels is converted to points with the logical DPI: 16
    // px at 96 dpi gives 12 pt.
    QString attributes(int offset, int* start, int* end) const override {
        const MonitorText::Run run = pane()->monitorText().runAt(offset);
        if (run.start == run.end) {
            *start = *end = -1;
            return {};
        }
        *start = clampedInt(run.start);
        *end = clampedInt(run.end);
        const QFont font = pane()->font();
        const qreal points = font.pointSizeF() > 0
                                 ? font.pointSizeF()
                                 : font.pixelSize() * 72.0 / pane()->logicalDpiY();
        // The names and forms QTextEdit gives, which the platforms' bridges translate for
        // screen readers (on Linux to AT-SPI's fg-color, bg-color, family-name and size).
        return QStringLiteral("background-color:%1;color:%2;font-family:%3;font-size:%4pt;")
            .arg(rgb(pane()->palette().color(QPalette::Base)),
                 rgb(TrafficTextWidget::colour(run.direction)), attributeFamily(font.family()),
                 QString::number(points));
    }

    // Characters and lines are answered from the pane's own index; the other boundaries read
    // the whole text, as the interface does by itself.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        return textNear(offset, 0, boundary, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        return textNear(offset, -1, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        return textNear(offset, 1, boundary, start, end);
    }

private:
    TrafficTextWidget* pane() const { return static_cast<TrafficTextWidget*>(object()); }

    // Step 0 asks for the unit at the offset, -1 for the one before it and +1 for the one after
    // it. When no unit exists, start and end are left at -1 and the text is empty.
    QString textNear(int offset, int step, QAccessible::TextBoundaryType boundary, int* start,
                     int* end) const {
        const qint64 count = pane()->characterCount();
        qint64 from = -1;
        qint64 to = -1;
        if (boundary == QAccessible::CharBoundary) {
            // The offset may equal the count, but the character asked for must exist: at the end
            // of the text, the character before is the last one and the character at the offset is
            // nothing.
            const qint64 at = qint64(offset) + step;
            if (offset >= 0 && offset <= count && at >= 0 && at < count) {
                from = at;
                to = at + 1;
            }
        } else if (boundary == QAccessible::LineBoundary) {
            if (offset >= 0 && offset <= count) {
                // The step moves by whole wrapped lines from the line that holds the offset. Past
                // the first or last line, nothing is returned.
                const qint64 line = pane()->lineOf(offset) + step;
                if (line >= 0 && line < pane()->lineCount()) {
                    from = pane()->lineStart(line);
                    to = pane()->lineEnd(line);
                }
            }
        } else if (step < 0) {
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
        } else if (step > 0) {
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
        } else {
            return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
        }
        *start = clampedInt(from);
        *end = clampedInt(to);
        return from < 0 ? QString() : pane()->text(from, to);
    }
};

}  // namespace

// The class name is compared before the cast, so other widgets are turned away cheaply. Returning
// null lets Qt try its other factories.
QAccessibleInterface* accessibleTrafficText(const QString& className, QObject* object) {
    if (className == QLatin1String(TrafficTextWidget::staticMetaObject.className())) {
        if (auto* pane = qobject_cast<TrafficTextWidget*>(object)) {
            return new AccessibleTrafficText(pane);
        }
    }
    return nullptr;
}

}  // namespace kalvor

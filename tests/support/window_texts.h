#pragma once

// Checks that a window shows every text whole: each label, button, check box and frame title
// has the room its text takes at its font, inside everything around it, and no text runs into
// another control. Header-only: only tests that show windows use it.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace kvtest {

// The application's font `scale` times the desktop's for as long as it lives; the desktop's font
// comes back at its end, also when a test's assertion leaves early.
class ScaledAppFont {
public:
    explicit ScaledAppFont(double scale) {
        QFont font = desktop_;
        font.setPointSizeF(desktop_.pointSizeF() * scale);
        QApplication::setFont(font);
    }
    ~ScaledAppFont() { QApplication::setFont(desktop_); }
    ScaledAppFont(const ScaledAppFont&) = delete;
    ScaledAppFont& operator=(const ScaledAppFont&) = delete;

private:
    const QFont desktop_ = QApplication::font();
};

inline QString WindowTextWithoutMnemonics(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

inline QString WidgetName(const QWidget* widget) {
    return QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()),
                                       widget->objectName());
}

// A control's text and, in the control's coordinates, the rectangle it is drawn in, with what
// is wrong with its room; an empty text for a control without one.
struct ShownText {
    QString text;
    QRect place;
    QString problem;
};

inline ShownText MeasureLabel(const QLabel* label) {
    ShownText shown;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    const int indent = std::max(0, label->indent());
    const QFontMetrics metrics(label->font());
    QSize need;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        shown.text = document.toPlainText();
        if (label->wordWrap()) {
            document.setTextWidth(room.width() - indent);
            need = QSize(static_cast<int>(document.idealWidth()),
                         static_cast<int>(document.size().height()));
        } else {
            need = QSize(static_cast<int>(document.idealWidth()),
                         static_cast<int>(document.size().height()));
        }
    } else {
        shown.text = label->buddy() ? WindowTextWithoutMnemonics(label->text()) : label->text();
        if (label->wordWrap()) {
            need = metrics
                       .boundingRect(QRect(0, 0, room.width() - indent, 1 << 20),
                                     Qt::TextWordWrap | label->alignment(), shown.text)
                       .size();
        } else {
            int widest = 0;
            for (const QString& line : shown.text.split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            need = QSize(widest, metrics.height() *
                                     static_cast<int>(shown.text.count(QLatin1Char('\n')) + 1));
        }
    }
    if (shown.text.trimmed().isEmpty()) return {};
    if (need.width() + indent > room.width()) {
        shown.problem = QStringLiteral("is %1 wide for a text of %2")
                            .arg(room.width() - indent)
                            .arg(need.width());
    } else if (label->wordWrap() && need.height() > room.height()) {
        shown.problem = QStringLiteral("is %1 high for a wrapped text of %2")
                            .arg(room.height())
                            .arg(need.height());
    }
    shown.place = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                      need.boundedTo(room.size() - QSize(indent, 0)), room);
    return shown;
}

inline ShownText MeasureText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return MeasureLabel(label);
    ShownText shown;
    int chrome = 0;
    // A check box draws its indicator and caption in a line across its middle.
    int indicatorHeight = -1;
    const QStyle* style = widget->style();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        shown.text = WindowTextWithoutMnemonics(box->title());
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        chrome = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)
                     .left();
    } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
        shown.text = WindowTextWithoutMnemonics(tool->text());
        // Beside the icon the text needs the icon's width too; under it, only its own.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
            chrome = tool->iconSize().width();
    } else if (qobject_cast<const QCheckBox*>(widget)) {
        shown.text =
            WindowTextWithoutMnemonics(static_cast<const QAbstractButton*>(widget)->text());
        chrome = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
        indicatorHeight = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    } else if (qobject_cast<const QRadioButton*>(widget)) {
        shown.text =
            WindowTextWithoutMnemonics(static_cast<const QAbstractButton*>(widget)->text());
        chrome = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                 style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
        indicatorHeight = style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, widget);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        shown.text = WindowTextWithoutMnemonics(button->text());
        chrome = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget) +
                 (button->icon().isNull() ? 0 : button->iconSize().width());
    }
    if (shown.text.isEmpty()) return {};
    const int need = QFontMetrics(widget->font()).horizontalAdvance(shown.text) + chrome;
    if (need > widget->width())
        shown.problem =
            QStringLiteral("is %1 wide for a text of %2").arg(widget->width()).arg(need);
    shown.place = widget->rect();
    if (indicatorHeight >= 0) {
        const int line = std::max(indicatorHeight, QFontMetrics(widget->font()).height());
        shown.place = QRect(0, (widget->height() - line) / 2, widget->width(), line);
    }
    return shown;
}

// A control that shows what the user types or picks: no label may be drawn over it.
inline bool IsInputControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget);
}

// Every problem, one line each; none when the window shows all its texts whole.
inline QStringList TextProblems(const QWidget* window) {
    QStringList problems;
    struct Item {
        const QWidget* widget;
        QRect place;  // in the window's coordinates
        bool label;
        bool text;
        QString shown;
    };
    std::vector<Item> items;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->window() != window) continue;
        const ShownText shown = MeasureText(widget);
        if (!shown.problem.isEmpty()) {
            problems << QStringLiteral("%1 \"%2\" %3")
                            .arg(WidgetName(widget), shown.text, shown.problem);
        }
        if (!shown.text.isEmpty()) {
            // Whatever lies around the text must hold it, up to the window.
            for (const QWidget* inner = widget; inner != window; inner = inner->parentWidget()) {
                const QWidget* outer = inner->parentWidget();
                const QRect place(widget->mapTo(outer, shown.place.topLeft()), shown.place.size());
                if (!outer->rect().contains(place)) {
                    problems << QStringLiteral("%1 \"%2\" runs out of %3")
                                    .arg(WidgetName(widget), shown.text, WidgetName(outer));
                    break;
                }
            }
        }
        if (!shown.text.isEmpty() || IsInputControl(widget)) {
            const QRect place = shown.text.isEmpty() ? widget->rect() : shown.place;
            items.push_back({widget, QRect(widget->mapTo(window, place.topLeft()), place.size()),
                             qobject_cast<const QLabel*>(widget) != nullptr, !shown.text.isEmpty(),
                             shown.text});
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            // Boxes may lie over boxes; texts must stand clear of both.
            if ((!a.text && !b.text) || !a.place.intersects(b.place) ||
                a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) {
                continue;
            }
            // A label laid over a box on purpose, as the box's read-only content.
            if ((a.label && !b.label && b.place.contains(a.place)) ||
                (b.label && !a.label && a.place.contains(b.place))) {
                continue;
            }
            problems << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\"")
                            .arg(WidgetName(a.widget), a.shown, WidgetName(b.widget), b.shown);
        }
    }
    return problems;
}

}  // namespace kvtest

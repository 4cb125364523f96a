#include "ui/widgets/text_room.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kv {
namespace {

// Rounds of making room in one container; each round grows something, so a few suffice.
constexpr int kMaxRounds = 200;

bool IsRichLabel(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// "&Save && quit" shows as "Save & quit".
QString WithoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A label's own space around its text: frame, margins, indent.
QSize LabelChrome(const QLabel& label) {
    const QRect contents = label.contentsRect();
    int indent = label.indent();
    if (indent < 0)
        indent = label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance('x') / 2 : 0;
    return {label.width() - contents.width() + 2 * label.margin() + indent,
            label.height() - contents.height() + 2 * label.margin()};
}

QStyleOptionGroupBox GroupBoxOption(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box.title().isEmpty()) option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
    return option;
}

std::vector<QWidget*> PlacedChildren(const QWidget* container) {
    std::vector<QWidget*> children;
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden()) children.push_back(child);
    }
    return children;
}

int Start(const QRect& place, Qt::Orientation along) {
    return along == Qt::Horizontal ? place.x() : place.y();
}

int Length(const QRect& place, Qt::Orientation along) {
    return along == Qt::Horizontal ? place.width() : place.height();
}

QSize Along(Qt::Orientation along, int amount) {
    return along == Qt::Horizontal ? QSize(amount, 0) : QSize(0, amount);
}

QPoint StepAlong(Qt::Orientation along, int amount) {
    return along == Qt::Horizontal ? QPoint(amount, 0) : QPoint(0, amount);
}

void Grow(QWidget* widget, QSize by) {
    const QSize size = widget->size() + by;
    if (widget->isWindow() && widget->minimumSize() == widget->maximumSize()) {
        widget->setFixedSize(size);
        return;
    }
    if (widget->isWindow()) widget->setMinimumSize(widget->minimumSize().expandedTo(size));
    widget->resize(size);
}

// Inserts `amount` of room at `line` of `container` along one direction: children that start
// at or beyond the line move on, children that span it grow, and the container grows. `grower`
// is the child that needs the room and grows; `grown` already grew by it. Children that end on
// the line keep their edge in line with the one that grew: boxes and frames grow with it,
// buttons (the dialog's buttons under a frame) move on, with the other buttons of their row.
void MakeRoom(QWidget* container, Qt::Orientation along, int line, int amount, QWidget* grower,
              const QWidget* grown) {
    if (amount <= 0) return;
    std::vector<QWidget*> moved;
    const std::vector<QWidget*> children = PlacedChildren(container);
    for (QWidget* child : children) {
        if (child == grown) continue;
        const QRect place = child->geometry();
        const int start = Start(place, along);
        const int end = start + Length(place, along);
        // Twips rounded to pixels put edges of one line a pixel apart.
        const bool endsOnLine = start < line && std::abs(end - line) <= 1;
        const bool button = qobject_cast<const QPushButton*>(child) != nullptr;
        // A button across the line is in a row of its own, as wide as the design made it.
        if (child == grower || (start < line && end > line + 1 && !button) ||
            (endsOnLine && !button)) {
            child->resize(child->size() + Along(along, amount));
        } else if (start >= line || endsOnLine) {
            child->move(child->pos() + StepAlong(along, amount));
            moved.push_back(child);
        }
    }
    if (along == Qt::Horizontal) {
        for (const QWidget* button : std::vector<QWidget*>(moved)) {
            if (!qobject_cast<const QPushButton*>(button)) continue;
            for (QWidget* child : children) {
                if (!qobject_cast<QPushButton*>(child) ||
                    std::find(moved.begin(), moved.end(), child) != moved.end() ||
                    child->y() != button->y() || child->height() != button->height() ||
                    child->x() > button->x()) {
                    continue;
                }
                child->move(child->pos() + StepAlong(along, amount));
                moved.push_back(child);
            }
        }
    }
    Grow(container, Along(along, amount));
}

// Makes room for the first text that lacks it; false when every text has its room.
bool MakeRoomForOneText(QWidget* container, const std::vector<QWidget*>& children) {
    for (QWidget* child : children) {
        const QSize room = TextRoom(*child);
        if (room.width() > child->width()) {
            MakeRoom(container, Qt::Horizontal, child->x() + child->width(),
                     room.width() - child->width(), child, nullptr);
            return true;
        }
        if (room.height() > child->height()) {
            MakeRoom(container, Qt::Vertical, child->y() + child->height(),
                     room.height() - child->height(), child, nullptr);
            return true;
        }
    }
    const int gap = container->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (QWidget* child : children) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (!label || ShownText(*label).isEmpty()) continue;
        const QRect text = TextPlace(*label);
        for (QWidget* other : children) {
            if (other == child) continue;
            const QRect place = TextPlace(*other);
            if (!text.intersects(place)) continue;
            // A label laid over a box on purpose, as a box's read-only content.
            if (!qobject_cast<const QLabel*>(other) && place.contains(text)) continue;
            if (text.left() <= place.left()) {
                MakeRoom(container, Qt::Horizontal, other->x(),
                         text.right() + 1 + gap - place.left(), nullptr, nullptr);
            } else {
                MakeRoom(container, Qt::Horizontal, child->x(),
                         place.right() + 1 + gap - text.left(), nullptr, nullptr);
            }
            return true;
        }
    }
    return false;
}

// Whether no other child stands in `strip` of the container.
bool IsFree(const std::vector<QWidget*>& children, const QWidget* except, const QRect& strip) {
    return std::none_of(children.begin(), children.end(), [&](const QWidget* child) {
        return child != except && child->geometry().intersects(strip);
    });
}

// Controls of one column that the design made as wide as each other (and of one row as high) end
// as wide (high) as the widest (highest) of them, where the room beyond them is free. `design`
// holds each control's size before any grew, and the positions have not moved since where they
// share an edge.
void KeepEqualsEqual(const std::vector<QWidget*>& children, const QHash<QWidget*, QSize>& design) {
    for (const Qt::Orientation along : {Qt::Horizontal, Qt::Vertical}) {
        const auto designLength = [&](const QWidget* child) {
            const QSize size = design.value(const_cast<QWidget*>(child));
            return along == Qt::Horizontal ? size.width() : size.height();
        };
        for (QWidget* child : children) {
            int longest = Length(child->geometry(), along);
            for (const QWidget* other : children) {
                if (Start(other->geometry(), along) == Start(child->geometry(), along) &&
                    designLength(other) == designLength(child)) {
                    longest = std::max(longest, Length(other->geometry(), along));
                }
            }
            const int missing = longest - Length(child->geometry(), along);
            if (missing <= 0) continue;
            const QRect place = child->geometry();
            const QRect strip = along == Qt::Horizontal
                                    ? QRect(place.right() + 1, place.y(), missing, place.height())
                                    : QRect(place.x(), place.bottom() + 1, place.width(), missing);
            if (IsFree(children, child, strip))
                child->resize(child->size() + Along(along, missing));
        }
    }
}

void FitContainer(QWidget* container) {
    const std::vector<QWidget*> children = PlacedChildren(container);
    QHash<QWidget*, QSize> before;
    for (QWidget* child : children) {
        before.insert(child, child->size());
        FitContainer(child);
    }
    if (container->layout()) {
        for (QWidget* child : children) {
            if (child->size() != before.value(child))
                child->setMinimumSize(child->minimumSize().expandedTo(child->size()));
        }
        return;
    }
    for (QWidget* child : children) {
        const QSize old = before.value(child);
        MakeRoom(container, Qt::Horizontal, child->x() + old.width(), child->width() - old.width(),
                 nullptr, child);
        MakeRoom(container, Qt::Vertical, child->y() + old.height(), child->height() - old.height(),
                 nullptr, child);
    }
    for (int round = 0; round < kMaxRounds && MakeRoomForOneText(container, children); ++round) {
    }
    KeepEqualsEqual(children, before);
}

}  // namespace

QString ShownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (IsRichLabel(*label)) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return label->buddy() ? WithoutMnemonics(label->text()) : label->text();
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(&widget)) {
        return tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString()
                                                                 : WithoutMnemonics(tool->text());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return WithoutMnemonics(button->text());
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return WithoutMnemonics(box->title());
    return {};
}

QSize TextRoom(const QWidget& widget) {
    const QSize present = widget.size();
    const QString text = ShownText(widget);
    if (text.isEmpty()) return present;
    const QFontMetrics metrics = widget.fontMetrics();
    QSize room = present;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->wordWrap()) {
            room.setHeight(label->heightForWidth(label->width()));
        } else if (IsRichLabel(*label)) {
            room.setWidth(label->sizeHint().width());
        } else {
            room.setWidth(WidestLine(metrics, text) + LabelChrome(*label).width());
        }
    } else if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        const QStyle* style = widget.style();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        room.setWidth(metrics.horizontalAdvance(text) + icon +
                      2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget));
    } else if (qobject_cast<const QAbstractButton*>(&widget)) {
        // The caption runs across the middle: only its width matters.
        room.setWidth(widget.sizeHint().width());
    } else if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        const QStyleOptionGroupBox option = GroupBoxOption(*box);
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        room.setWidth(title.left() + metrics.horizontalAdvance(text) + title.left());
    }
    return room.expandedTo(present);
}

QRect TextPlace(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    if (!label || ShownText(*label).isEmpty()) return widget.geometry();
    const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
    QRect text;
    if (IsRichLabel(*label)) {
        text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                   label->sizeHint().boundedTo(label->size()), label->rect());
    } else {
        const int flags =
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        text = label->fontMetrics().boundingRect(contents, flags, ShownText(*label));
    }
    return text.translated(label->pos());
}

void FitTexts(QWidget* window) {
    window->ensurePolished();
    FitContainer(window);
}

}  // namespace kv

/*
 * A balloon widget made as a frameless tool-tip window. It paints its own rounded outline and lays
 * out a bold title above a wrapped text. ShowOver sets the text, then Follow puts event filters on
 * the target and its window, then the balloon sizes itself and Place centres it. The filters keep
 * it centred while the target moves or resizes, and hide it when the target's window hides. A
 * single-shot timer and any click also hide it.
 */
#include "ui/widgets/info_tip.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {
namespace {
constexpr int kMaximumTextWidth = 320;
constexpr int kRadius = 8;
}  // namespace

InfoTip::InfoTip(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("InfoTip"));
    // A translucent background leaves the corners outside the rounded outline see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the balloon does not take focus from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("InfoTipTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("InfoTipText"));
    text_->setWordWrap(true);
    text_->setMaximumWidth(kMaximumTextWidth);
    for (QLabel* label : {title_, text_}) {
        // Plain text: titles and texts are shown literally, and markup is not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: black;"));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(title_);
    layout->addWidget(text_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &InfoTip::HideTip);
}

void InfoTip::ShowOver(QWidget* over, const QString& title, const QString& text, int durationMs) {
    title_->setText(title);
    text_->setText(text);
    Follow(over);
    // Sizing comes before Place because Place centres by the balloon's new rectangle.
    adjustSize();
    Place();
    show();
    raise();
    if (durationMs > 0)
        timer_->start(durationMs);
    else
        timer_->stop();
}

void InfoTip::HideTip() {
    timer_->stop();
    Follow(nullptr);
    hide();
}

QString InfoTip::Title() const {
    return title_->text();
}

QString InfoTip::Text() const {
    return text_->text();
}

void InfoTip::Follow(QWidget* over) {
    // The old filters are removed first, so a widget followed earlier no longer moves or hides the
    // balloon.
    if (over_) over_->removeEventFilter(this);
    if (followedWindow_) followedWindow_->removeEventFilter(this);
    over_ = over;
    followedWindow_ = over ? over->window() : nullptr;
    if (over_) over_->installEventFilter(this);
    // When the target is itself a top-level window, it gets only one filter.
    if (followedWindow_ && followedWindow_ != over_) followedWindow_->installEventFilter(this);
}

void InfoTip::Place() {
    if (!over_) return;
    const QPoint centre = over_->mapToGlobal(over_->rect().center());
    // Example: target centre at global (500, 300) and a 200 x 60 balloon, whose rect centre is
    // (99, 29), move it to (401, 271).
    move(centre - rect().center());
}

bool InfoTip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible()) Place();
            break;
        case QEvent::Hide:
            // A balloon over a window that went away would float over nothing.
            if (watched == followedWindow_) HideTip();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void InfoTip::mousePressEvent(QMouseEvent*) {
    HideTip();
}

void InfoTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is not cut off at
    // the widget's border.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(outline, QColor(0xFF, 0xFF, 0xE1));
    painter.setPen(QColor(0x76, 0x76, 0x76));
    painter.drawPath(outline);
}

}  // namespace kv

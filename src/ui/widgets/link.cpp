/*
 * A caption that behaves like a web link. The widget is fixed to its caption's size and holds a
 * label that ignores the mouse. There are three looks (normal, hover, disabled), each with a
 * colour and an underline flag; ApplyLook copies the current one into the label's palette and
 * font. A left click emits GoToURL, letting handlers change the address or cancel, then passes the
 * address to the opener under a busy pointer. After any press, hover stays off until the pointer
 * leaves.
 */
#include "ui/widgets/link.h"

#include "platform/browser_launcher.h"
#include "ui/widgets/ui_log.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QtGlobal>

namespace kv {
namespace {

// Shows the busy pointer for as long as the browser is being started.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

// The launcher is captured by reference, so it must outlive the returned function. A failure is
// logged and reported as false.
LinkOpener BrowserOpener(BrowserLauncher& launcher) {
    return [&launcher](const QString& target) {
        QString error;
        const bool opened = launcher.Open(target, &error);
        if (!opened) qCWarning(lcUi) << "Could not open a link:" << error;
        return opened;
    };
}

Link::Link(QWidget* parent)
    : QWidget(parent),
      lblLink_(new QLabel(this)),
      caption_(QStringLiteral("Sample link")),
      disabledColor_(palette().color(QPalette::Disabled, QPalette::WindowText)) {
    lblLink_->setObjectName(QStringLiteral("lblLink"));
    lblLink_->setTextFormat(Qt::PlainText);
    lblLink_->setMargin(0);
    lblLink_->setIndent(0);
    lblLink_->setContentsMargins(0, 0, 0, 0);
    // The control itself sees every mouse event, over the label too.
    lblLink_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    lblLink_->setText(caption_);
    FitToCaption();
    ApplyLook();
}

void Link::SetCaption(const QString& caption) {
    caption_ = caption;
    lblLink_->setText(caption);
    FitToCaption();
}

void Link::SetNormTextColor(const QColor& color) {
    normColor_ = color;
    // A setter for a look that is not current only stores the value; it is applied when the link
    // enters that look.
    if (CurrentLook() == Look::Normal) ApplyLook();
}

void Link::SetNormUnderline(bool underline) {
    normUnderline_ = underline;
    if (CurrentLook() == Look::Normal) ApplyLook();
}

void Link::SetHoverTextColor(const QColor& color) {
    hoverColor_ = color;
    if (CurrentLook() == Look::Hover) ApplyLook();
}

void Link::SetHoverUnderline(bool underline) {
    hoverUnderline_ = underline;
    if (CurrentLook() == Look::Hover) ApplyLook();
}

void Link::SetDisabledTextColor(const QColor& color) {
    disabledColor_ = color;
    if (CurrentLook() == Look::Disabled) ApplyLook();
}

void Link::SetDisabledUnderline(bool underline) {
    disabledUnderline_ = underline;
    if (CurrentLook() == Look::Disabled) ApplyLook();
}

void Link::SetBackColor(const QColor& color) {
    backColor_ = color;
    QPalette pal = palette();
    pal.setColor(backgroundRole(), color);
    setPalette(pal);
    // An invalid colour turns the fill off, so the parent's background shows through.
    setAutoFillBackground(color.isValid());
}

Link::Look Link::CurrentLook() const {
    if (!isEnabled()) return Look::Disabled;
    return hover_ ? Look::Hover : Look::Normal;
}

QColor Link::ShownTextColor() const {
    return lblLink_->palette().color(QPalette::Active, QPalette::WindowText);
}

bool Link::ShownUnderline() const {
    return lblLink_->font().underline();
}

QSize Link::sizeHint() const {
    const QFontMetrics metrics(font());
    // expandedTo keeps an empty caption one pixel wide and one line tall.
    return metrics.size(Qt::TextSingleLine, caption_).expandedTo(QSize(1, metrics.height()));
}

void Link::ApplyLook() {
    QColor color;
    bool underline = false;
    switch (CurrentLook()) {
        case Look::Disabled:
            color = disabledColor_;
            underline = disabledUnderline_;
            break;
        case Look::Hover:
            color = hoverColor_;
            underline = hoverUnderline_;
            break;
        case Look::Normal:
            color = normColor_;
            underline = normUnderline_;
            break;
    }
    QPalette pal = lblLink_->palette();
    // The label draws with our colour in every state: the look already says "disabled".
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, color);
    }
    lblLink_->setPalette(pal);
    QFont labelFont = font();
    labelFont.setUnderline(underline);
    lblLink_->setFont(labelFont);
}

void Link::FitToCaption() {
    // Guards against re-entering while a fit is in progress.
    if (fitting_) return;
    fitting_ = true;
    const QSize size = sizeHint();
    setFixedSize(size);
    lblLink_->setGeometry(0, 0, size.width(), size.height());
    updateGeometry();
    fitting_ = false;
}

void Link::SetHover(bool hover) {
    // Unchanged hover returns early, so repeated moves do not restyle the label.
    if (hover_ == hover) return;
    hover_ = hover;
    ApplyLook();
}

void Link::enterEvent(QEnterEvent* event) {
    // After a press, entering does not light the link again until a leave has cleared
    // awaitingLeave_.
    if (isEnabled() && !awaitingLeave_) SetHover(true);
    QWidget::enterEvent(event);
}

void Link::leaveEvent(QEvent* event) {
    awaitingLeave_ = false;
    SetHover(false);
    QWidget::leaveEvent(event);
}

void Link::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the moves keep coming from outside; treat those as leaving.
    if (!rect().contains(event->position().toPoint())) {
        SetHover(false);
    } else if (!awaitingLeave_) {
        SetHover(true);
    }
    QWidget::mouseMoveEvent(event);
}

void Link::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // A copy of the address goes to the handlers: they may replace it or set cancel without
        // changing address_.
        QString address = address_;
        bool cancel = false;
        const QPointer<Link> alive(this);
        emit GoToURL(address, cancel);
        // A handler may delete the link; the guarded pointer lets it return before touching
        // members.
        if (!alive) return;
        if (!cancel) {
            // With no opener or an empty address nothing is opened, but hover is still cleared.
            if (opener_ && !address.isEmpty()) {
                const BusyPointer busy;
                opener_(address);
            }
            SetHover(false);
        }
    }
    // Set for every press, including cancelled and non-left ones.
    awaitingLeave_ = true;
}

void Link::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::EnabledChange:
            // A disabled link ignores the mouse, so it forgets where the pointer was.
            if (!isEnabled()) {
                // Once re-enabled, the link starts in the normal look until the pointer moves over
                // it again.
                hover_ = false;
                awaitingLeave_ = false;
            }
            ApplyLook();
            break;
        case QEvent::FontChange:
            // The label's font is derived from the control's font, so a font change needs both a
            // refit and a fresh look.
            FitToCaption();
            ApplyLook();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

}  // namespace kv

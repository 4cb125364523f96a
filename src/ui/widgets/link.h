#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace kv {

class BrowserLauncher;

// Opens an address (http:, https:, mailto: ...) for the user; true when it was handed on.
using LinkOpener = std::function<bool(const QString& target)>;

// An opener that starts the user's default browser through the given launcher, which must
// outlive every link that uses it.
LinkOpener BrowserOpener(BrowserLauncher& launcher);

// A text label that looks and behaves like a web link: blue, red and underlined under the
// pointer, grey when disabled. A left click raises GoToURL, whose handler may change the
// address or cancel, and then hands the address to the opener. The control is always exactly
// the size of its caption.
class Link : public QWidget {
    Q_OBJECT
public:
    enum class Look { Normal, Hover, Disabled };

    explicit Link(QWidget* parent = nullptr);

    // Without an opener a click still raises GoToURL but opens nothing.
    void SetOpener(LinkOpener opener) { opener_ = std::move(opener); }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // What a click opens (the control's "Link").
    QString Address() const { return address_; }
    void SetAddress(const QString& address) { address_ = address; }

    QColor NormTextColor() const { return normColor_; }
    void SetNormTextColor(const QColor& color);
    bool NormUnderline() const { return normUnderline_; }
    void SetNormUnderline(bool underline);
    QColor HoverTextColor() const { return hoverColor_; }
    void SetHoverTextColor(const QColor& color);
    bool HoverUnderline() const { return hoverUnderline_; }
    void SetHoverUnderline(bool underline);
    QColor DisabledTextColor() const { return disabledColor_; }
    void SetDisabledTextColor(const QColor& color);
    bool DisabledUnderline() const { return disabledUnderline_; }
    void SetDisabledUnderline(bool underline);
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);

    Look CurrentLook() const;
    // The colour and underline the caption is drawn with right now.
    QColor ShownTextColor() const;
    bool ShownUnderline() const;
    bool Hovered() const { return hover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Raised on a left click before anything opens; a handler (connected directly) may change
    // the address and may set cancel to stop the opening.
    void GoToURL(QString& address, bool& cancel);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyLook();
    void FitToCaption();
    void SetHover(bool hover);

    QLabel* lblLink_;
    LinkOpener opener_;
    QString caption_;
    QString address_;
    QColor normColor_{0, 0, 255};
    bool normUnderline_ = false;
    QColor hoverColor_{255, 0, 0};
    bool hoverUnderline_ = true;
    QColor disabledColor_;
    bool disabledUnderline_ = false;
    QColor backColor_;
    bool hover_ = false;
    // After a click the hover look comes back only once the pointer has left and re-entered.
    bool awaitingLeave_ = false;
    bool fitting_ = false;
};

}  // namespace kv

#pragma once

#include <QObject>
#include <QString>

namespace kv {

// The clipboard's text, read without ever blocking the caller.
class ClipboardReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClipboardReader() override;

    // Starts reading; TextRead follows once, always from the event loop. A request made while
    // a read is still running is answered by that read.
    virtual void Request() = 0;

signals:
    // hasText is false when nobody owns the clipboard, it holds no text, or the owner did not
    // answer in time.
    void TextRead(bool hasText, const QString& text);
};

}  // namespace kv

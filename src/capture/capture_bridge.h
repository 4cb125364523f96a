#pragma once

#include <QObject>

namespace kv {

// The one object the capture script can reach, through a channel that exists only in the
// script's isolated world of the top frame: the page's own scripts cannot call it.
class CaptureBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The user chose a field (or a restored engine's field was marked), in the page or in a
    // frame of its origin.
    void fieldChosen() { emit FieldChosen(); }
    // The mouse went over a frame of another origin, whose page is at `address`.
    void foreignFrameHovered(const QString& address) { emit ForeignFrameHovered(address); }

signals:
    void FieldChosen();
    void ForeignFrameHovered(const QString& address);
};

}  // namespace kv

#pragma once

#include <QObject>

namespace kv {

// The one object the capture script can reach, through a channel that exists only in the
// script's isolated world: the page's own scripts cannot call it.
class CaptureBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The user chose a field (or a restored engine's field was marked).
    void fieldChosen() { emit FieldChosen(); }

signals:
    void FieldChosen();
};

}  // namespace kv

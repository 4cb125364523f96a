#pragma once

#include <QObject>
#include <QVariantMap>

namespace kv {

// The one object the capture script can reach, through a channel that exists only in the
// script's isolated world of the top frame: the page's own scripts cannot call it. Answers of
// a frame's copy of the script arrive here through the top frame's copy.
class CaptureBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // The user chose a field (or a restored engine's field was marked), in any frame.
    void fieldChosen() { emit FieldChosen(); }
    // A frame's answer to the capture's first step (its form was submitted, or why not).
    void began(const QVariantMap& answer) { emit Began(answer); }
    // A frame's answer to the capture's last step: what its form sent and holds.
    void finished(const QVariantMap& answer) { emit Finished(answer); }

signals:
    void FieldChosen();
    void Began(const QVariantMap& answer);
    void Finished(const QVariantMap& answer);
};

}  // namespace kv

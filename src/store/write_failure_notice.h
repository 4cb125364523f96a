#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace kv {

// Decides when the user hears that a change could not be saved. Writes fail in bursts (every
// move of a dragged window saves the settings), so the user is told once, at the first failure,
// and again only after every file that failed has since been written successfully.
class WriteFailureNotice {
public:
    using Sink = std::function<void(const QString& reason)>;

    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // A write to `file` failed for `reason` (plain words).
    void Failed(const QString& file, const QString& reason);
    void Succeeded(const QString& file);

private:
    QSet<QString> failing_;
    Sink sink_;
};

}  // namespace kv

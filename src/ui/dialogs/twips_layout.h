#pragma once

#include <QRect>
#include <QSize>

class QFont;

namespace kv {

// Places controls from design coordinates in twips (15 per pixel). The designs were made
// for a 13-pixel-high dialog font; with a taller font everything grows in step, so that
// captions are not cut off.
class TwipsLayout {
public:
    explicit TwipsLayout(const QFont& font);

    int Pixels(int twips) const;
    QRect Rect(int left, int top, int width, int height) const;
    QSize Size(int width, int height) const;
    double Scale() const { return scale_; }

private:
    double scale_;
};

}  // namespace kv

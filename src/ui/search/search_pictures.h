#pragma once

#include <QPixmap>

namespace kv {

// The artwork of the search box's buttons, drawn in code.
struct ButtonPictures {
    QPixmap normal, hover, down;
};

// 50 x 16: a magnifying glass on a blue pill.
ButtonPictures SearchButtonPictures();
// 16 x 16: a small downward arrow.
ButtonPictures DropDownButtonPictures();

}  // namespace kv

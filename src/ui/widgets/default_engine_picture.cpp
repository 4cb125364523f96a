#include "ui/widgets/default_engine_picture.h"

#include "icons/icon_pictures.h"
#include "store/icon_conversions.h"
#include "ui/widgets/app_images.h"

namespace kv {

QImage DefaultEnginePicture() {
    // Drawn at the icon size itself: the vector art is sharper than a shrunk larger copy.
    constexpr int kEngineIconSize = 16;
    return AppImagePixmap(kImgProgram, kEngineIconSize).toImage();
}

QString DefaultEngineIconBlob() {
    return PictureToBlob(DefaultEnginePicture(), IconBackground());
}

}  // namespace kv

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Pictures from downloaded bytes and from picture files, turned into engine icon blobs.
namespace kv {

// What transparent parts of an icon show once it is flattened into a 16 x 16 bitmap: the
// desktop's button colour, as around the icon box.
QColor IconBackground();

// The picture in the bytes of a downloaded web icon: read as a picture file (BMP, ICO, GIF,
// JPEG, PNG), else as an icon file at the large icon size. A null image when neither works.
QImage WebIconPicture(const QByteArray& bytes);

// The icon blob of the picture file at `path`, shrunk to 16 x 16: an ".ico" file gives its
// first icon at the large icon size, any other file (or an ".ico" file holding no icon) is read
// as a picture file. Empty when the file is missing, too large or holds no readable picture.
QString LoadIconFile(const QString& path);

// The icon file dialog: its title, its filters (Qt's "Name (*.ext ...)" form) and the filter
// preselected, the one of all supported files.
QString IconFileDialogTitle();
QStringList IconFileDialogFilters();
QString IconFileDialogSelectedFilter();

}  // namespace kv

#pragma once

#include <QIcon>
#include <QPixmap>

// The program's built-in pictures, addressed by number from 1. They are drawn from vector
// sources on first use and cached, so asking for one is cheap and start-up pays only for the
// pictures it shows.
namespace kv {

enum AppImageNumber : int {
    kImgAbout = 1,
    kImgExit = 2,
    kImgAdd = 3,
    kImgRemove = 4,
    kImgEdit = 5,
    kImgMoveUp = 6,
    kImgMoveDown = 7,
    kImgClose = 8,
    kImgShow = 9,
    kImgLeftTop = 10,
    kImgRightTop = 11,
    kImgRightBottom = 12,
    kImgLeftBottom = 13,
    kImgPosition = 14,
    kImgCenter = 15,
    kImgCustom = 16,
    kImgHelp = 17,
    kImgSearchManager = 18,
    kImgSettings = 19,
    kImgAddSearch = 20,
    kImgEditSearch = 21,
    kImgEmail = 23,
    kImgWebSite = 24,
    kImgReport = 25,
    kImgProgram = 27,
};

inline constexpr int kAppImageCount = 27;

// The picture with the given number at any size; a null icon outside 1..kAppImageCount.
QIcon AppImage(int number);
// The picture drawn at size x size pixels (16 for menus and lists, 32 for large icons).
QPixmap AppImagePixmap(int number, int size = 16);

}  // namespace kv

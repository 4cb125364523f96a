/*
 * Builds the SVG source of each numbered picture. A few shared fragments (a screen, a page, a
 * lens) are joined with shapes of each picture's own. Body picks the inner elements for a number.
 * AppImageSvg wraps them in a 16 x 16 svg root. A number with no picture gives an empty body, and
 * then an empty result.
 */
#include "ui/widgets/app_image_art.h"

#include "ui/widgets/app_images.h"

namespace kv {
namespace {

// Shapes reused by several pictures. All coordinates sit on a 16 x 16 grid; strokes are kept
// at least one unit wide so that the 16 pixel rendering stays crisp.
constexpr char kScreen[] =
    R"(<rect x="1.5" y="2.5" width="13" height="10" rx="0.8" fill="#fff" stroke="#4f5d6e"/>)";
// A page with a folded corner, drawn as an outline plus the fold. It is also the fallback picture
// for unused numbers inside the range.
constexpr char kPage[] =
    R"(<path d="M3.5 1.5h6l3 3v10h-9z" fill="#fff" stroke="#66727f" stroke-linejoin="round"/>)"
    R"(<path d="M9.5 1.5v3h3" fill="none" stroke="#66727f"/>)";
// The handle is written before the glass, so the circle is painted over the handle's inner end.
constexpr char kLens[] =
    R"(<path d="M8 9.5l4.8 4.8" stroke="#6b4a24" stroke-width="2.6" stroke-linecap="round"/>)"
    R"(<circle cx="5.8" cy="7.2" r="3.6" fill="#d9ecfb" stroke="#2c5d94" stroke-width="1.4"/>)";

// A 5 x 2.5 filled bar placed on kScreen, whose inner rectangle spans x 1.5 to 14.5 and y 2.5 to
// 12.5. The position pictures move it around: Block(5.5, 6.25) has its centre at (8, 7.5), the
// middle of that rectangle. QByteArray::number writes whole values without a decimal part, for
// example 3 and 8.5.
QByteArray Block(double x, double y) {
    return QByteArray(R"(<rect x=")") + QByteArray::number(x) + R"(" y=")" + QByteArray::number(y) +
           R"(" width="5" height="2.5" fill="#2f6fd0"/>)";
}

// Returns only the inner elements, with no svg root, so fragments can be joined by simple
// concatenation.
QByteArray Body(int number) {
    switch (number) {
        case kImgAbout:
            return R"(<circle cx="8" cy="8" r="7" fill="#2f6fd0" stroke="#1b4a94"/>)"
                   R"(<rect x="7" y="6.8" width="2" height="5.4" fill="#fff"/>)"
                   R"(<circle cx="8" cy="4.6" r="1.25" fill="#fff"/>)";
        case kImgExit:
            return R"(<rect x="1.5" y="1.5" width="8" height="13" fill="#a0703e" stroke="#5e3c1c"/>)"
                   R"(<circle cx="7.6" cy="8.4" r="0.9" fill="#f2d35b"/>)"
                   R"(<path d="M9 8h5M11.8 5.4 14.4 8l-2.6 2.6" fill="none" stroke="#2e9e3e")"
                   R"( stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
        case kImgAdd:
            return R"(<path d="M8 2.5v11M2.5 8h11" stroke="#2e9e3e" stroke-width="3")"
                   R"( stroke-linecap="round"/>)";
        case kImgRemove:
            return R"(<path d="M2.5 8h11" stroke="#d03a2f" stroke-width="3" stroke-linecap="round"/>)";
        case kImgEdit:
            return R"(<path d="M4 9.5 11 2.5 13.5 5 6.5 12z" fill="#f2b632" stroke="#8a5a10")"
                   R"( stroke-width="0.8" stroke-linejoin="round"/>)"
                   R"(<path d="M4 9.5 2.5 13.5 6.5 12z" fill="#f5deb3" stroke="#8a5a10")"
                   R"( stroke-width="0.8" stroke-linejoin="round"/>)"
                   R"(<path d="M2.5 13.5l1-2.6 1.6 1.6z" fill="#333"/>)";
        case kImgMoveUp:
            return R"(<path d="M8 1.5 14.5 8.5H10.5V14.5h-5V8.5H1.5z" fill="#2f6fd0")"
                   R"( stroke="#1b4a94" stroke-linejoin="round"/>)";
        // The same arrow as kImgMoveUp mirrored about y = 8: 1.5 becomes 14.5 and 8.5 becomes 7.5.
        case kImgMoveDown:
            return R"(<path d="M8 14.5 14.5 7.5H10.5V1.5h-5v6H1.5z" fill="#2f6fd0")"
                   R"( stroke="#1b4a94" stroke-linejoin="round"/>)";
        case kImgClose:
            return R"(<path d="M3.5 3.5l9 9M12.5 3.5l-9 9" stroke="#c62828" stroke-width="2.6")"
                   R"( stroke-linecap="round"/>)";
        case kImgShow:
            return QByteArray(kScreen) +
                   R"(<rect x="3" y="6" width="10" height="3.5" rx="1.7" fill="#2f6fd0"/>)"
                   R"(<path d="M4.5 7.75h4" stroke="#fff" stroke-width="1"/>)";
        // The four corner pictures differ only in where the bar sits: x 3 or 8 for left or right,
        // y 4 or 8.5 for top or bottom.
        case kImgLeftTop:
            return QByteArray(kScreen) + Block(3, 4);
        case kImgRightTop:
            return QByteArray(kScreen) + Block(8, 4);
        case kImgRightBottom:
            return QByteArray(kScreen) + Block(8, 8.5);
        case kImgLeftBottom:
            return QByteArray(kScreen) + Block(3, 8.5);
        case kImgCenter:
            return QByteArray(kScreen) + Block(5.5, 6.25);
        case kImgPosition:
            return QByteArray(kScreen) +
                   R"(<path d="M8 4v7M3.5 7.5h9" stroke="#2f6fd0" stroke-width="1.2"/>)"
                   R"(<path d="M8 3.6 9.6 5.4H6.4zM8 11.4 9.6 9.6H6.4zM3 7.5 4.8 5.9V9.1z)"
                   R"(M13 7.5 11.2 5.9V9.1z" fill="#2f6fd0"/>)";
        // A bar in the upper left plus an outlined pointer shape in the lower right.
        case kImgCustom:
            return QByteArray(kScreen) + Block(3.5, 5) +
                   R"(<path d="M9.5 7.5v6.2l1.6-1.5 1.2 2.6 1.1-.5-1.2-2.5h2.2z" fill="#fff")"
                   R"( stroke="#000" stroke-width="0.8" stroke-linejoin="round"/>)";
        case kImgHelp:
            return R"(<circle cx="8" cy="8" r="7" fill="#5b4bc4" stroke="#3a2d8c"/>)"
                   R"(<path d="M5.9 6.2a2.1 2.1 0 1 1 2.9 1.9c-.6.3-.8.7-.8 1.3v.5" fill="none")"
                   R"( stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>)"
                   R"(<circle cx="8" cy="12.2" r="1.1" fill="#fff"/>)";
        case kImgSearchManager:
            return R"(<path d="M1.5 2.5h9M1.5 5.5h6M1.5 8.5h3.5M1.5 11.5h3" stroke="#4f5d6e")"
                   R"( stroke-width="1.5"/>)"
                   R"(<path d="M11.3 11.3l3.2 3.2" stroke="#6b4a24" stroke-width="2.4")"
                   R"( stroke-linecap="round"/>)"
                   R"(<circle cx="9.5" cy="9.5" r="2.9" fill="#d9ecfb" stroke="#2c5d94")"
                   R"( stroke-width="1.3"/>)";
        // The thick dashed ring draws the gear teeth. The circumference is 2π × 5.4 ≈ 33.93, and
        // one dash plus one gap is 4.24, so the ring holds 8 even teeth. The filled circle and
        // white hub are drawn over it.
        case kImgSettings:
            return R"(<circle cx="8" cy="8" r="5.4" fill="none" stroke="#5f6b78" stroke-width="3")"
                   R"( stroke-dasharray="2.3 1.94"/>)"
                   R"(<circle cx="8" cy="8" r="4.4" fill="#8b97a5" stroke="#5f6b78"/>)"
                   R"(<circle cx="8" cy="8" r="1.7" fill="#fff"/>)";
        // The lens pictures share kLens and add a small mark in the upper right corner.
        case kImgAddSearch:
            return QByteArray(kLens) +
                   R"(<path d="M12.5 0.8v5.4M9.8 3.5h5.4" stroke="#2e9e3e" stroke-width="2")"
                   R"( stroke-linecap="round"/>)";
        case kImgEditSearch:
            return QByteArray(kLens) +
                   R"(<path d="M10 6.5 14.5 2" stroke="#e0962a" stroke-width="2.2")"
                   R"( stroke-linecap="round"/><path d="M9.2 7.3l.3-1.3 1 1z" fill="#333"/>)";
        case kImgEmail:
            return R"(<rect x="1.5" y="3.5" width="13" height="9" rx="1" fill="#fff6d5")"
                   R"( stroke="#7a6a3a"/><path d="M2 4.2 8 9l6-4.8" fill="none" stroke="#7a6a3a"/>)";
        case kImgWebSite:
            return R"(<circle cx="8" cy="8" r="6.6" fill="#4a90d9" stroke="#1b4a94"/>)"
                   R"(<ellipse cx="8" cy="8" rx="2.8" ry="6.6" fill="none" stroke="#fff")"
                   R"( stroke-width="0.9"/><path d="M1.4 8h13.2M2.6 4.6h10.8M2.6 11.4h10.8")"
                   R"( stroke="#fff" stroke-width="0.9"/>)";
        case kImgReport:
            return R"(<path d="M3 1.5v13.5" stroke="#5a4a3a" stroke-width="1.6")"
                   R"( stroke-linecap="round"/><path d="M3.8 2h9.4l-2.2 3.2 2.2 3.2H3.8z")"
                   R"( fill="#e53935" stroke="#9a1f1b" stroke-width="0.8" stroke-linejoin="round"/>)";
        // The gradient id "t" cannot clash with others because every picture is a separate
        // document.
        case kImgProgram:
            // A teal tile with a white lens: readable as "search" even at 16 pixels.
            return R"(<defs><linearGradient id="t" x1="0" y1="0" x2="0" y2="1">)"
                   R"(<stop offset="0" stop-color="#2fbfae"/><stop offset="1" stop-color="#11727f"/>)"
                   R"(</linearGradient></defs>)"
                   R"svg(<rect x="0.5" y="0.5" width="15" height="15" rx="3.5" fill="url(#t)")svg"
                   R"( stroke="#0b4f58"/>)"
                   R"(<circle cx="6.7" cy="6.7" r="3.5" fill="none" stroke="#fff" stroke-width="2"/>)"
                   R"(<path d="M9.4 9.4 12.6 12.6" stroke="#fff" stroke-width="2.8")"
                   R"( stroke-linecap="round"/>)"
                   R"(<path d="M4.9 5.6a2 2 0 0 1 1.4-1.3" fill="none" stroke="#ffd166")"
                   R"( stroke-width="1"/>)";
        default:
            // Numbers without a use of their own (22, 26) still get a harmless picture.
            if (number >= 1 && number <= kAppImageCount) return kPage;
            // Numbers below 1 or above kAppImageCount get an empty body.
            return {};
    }
}

}  // namespace

QByteArray AppImageSvg(int number) {
    const QByteArray body = Body(number);
    // An empty body gives an empty array, not an empty svg document, so callers can test isEmpty.
    if (body.isEmpty()) return {};
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
           body + "</svg>";
}

}  // namespace kv

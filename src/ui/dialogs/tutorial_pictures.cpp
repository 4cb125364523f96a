/*
 * Draws the tutorial's pictures with QPainter instead of loading image files. The widget's Kind
 * sets its fixed size, and paintEvent passes a rectangle of that size, placed at the origin, to
 * one of four painting functions. These functions share three colour constants, the window-frame
 * helper and the numbered step marker. Each function sets the pen, brush and font before it draws
 * each part and never restores them. Only DrawStep saves and restores the painter's state, so a
 * caller can place markers between its other shapes and keep its own settings.
 */
#include "ui/dialogs/tutorial_pictures.h"

#include "ui/widgets/app_images.h"

#include <QPainter>
#include <QPainterPath>

namespace kv {
namespace {

const QColor kStepRed(208, 16, 16);
const QColor kFrameGrey(120, 128, 140);
const QColor kFaceGrey(236, 236, 236);

// A small red disc with a white number, the marker the page texts refer to.
void DrawStep(QPainter& p, QPointF centre, int number) {
    // Saving first lets the caller keep its pen, brush and font. The disc has a radius of 7.5, so
    // it is 15 pixels across. The text box is the same 15-pixel square centred on `centre`, which
    // puts a one- or two-digit number in the middle of the disc.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kStepRed);
    p.drawEllipse(centre, 7.5, 7.5);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - 7.5, centre.y() - 7.5, 15, 15), Qt::AlignCenter,
               QString::number(number));
    p.restore();
}

// Draws a white window with a 16-pixel title bar, inset one pixel inside the outline. The title
// starts 22 pixels in, which leaves room for the 16-pixel picture at 2 pixels plus a gap. The
// painter is left with a white pen and a bold 10-pixel font, so the caller must reset both.
void DrawWindowFrame(QPainter& p, const QRect& r, const QString& title) {
    p.setPen(kFrameGrey);
    p.setBrush(Qt::white);
    // With a 1-pixel pen, drawRect covers width+1 by height+1 pixels. Shrinking the rectangle by
    // one keeps the outline inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect bar(r.left() + 1, r.top() + 1, r.width() - 2, 16);
    p.fillRect(bar, QColor(64, 96, 150));
    p.setPen(Qt::white);
    p.drawPixmap(bar.left() + 2, bar.top(), AppImagePixmap(kImgAddSearch, 16));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(bar.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// At the 120×26 size, our 20-pixel square spans x 48 to 67 and holds the 16-pixel picture 2 pixels
// in. The clock text box then runs from x 73 and is 119 − 67 − 6 = 46 pixels wide.
void PaintTrayArea(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(48, 52, 58));
    // Neighbours in the tray: plain shapes, so only our picture stands out.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 156, 164));
    p.drawEllipse(QRect(r.left() + 8, r.top() + 8, 10, 10));
    p.drawRoundedRect(QRect(r.left() + 28, r.top() + 8, 12, 10), 2, 2);
    const QRect ours(r.left() + 48, r.top() + 3, 20, 20);
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(ours, 3, 3);
    p.drawPixmap(ours.left() + 2, ours.top() + 2, AppImagePixmap(kImgProgram, 16));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.drawText(QRect(ours.right() + 6, r.top(), r.right() - ours.right() - 6, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("12:30"));
    // The pointer on our picture.
    QPainterPath arrow;
    // The arrow's points are offsets from this tip. At the 120×26 size the square's centre is (57,
    // 12), so the tip is at (61, 15).
    const QPointF tip(ours.center().x() + 4, ours.center().y() + 3);
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 12));
    arrow.lineTo(tip + QPointF(3, 9));
    arrow.lineTo(tip + QPointF(6, 14));
    arrow.lineTo(tip + QPointF(8, 13));
    arrow.lineTo(tip + QPointF(5, 8));
    arrow.lineTo(tip + QPointF(9, 8));
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

// Rows go down from y = top + 3. Each picture row takes 18 pixels and each separator 5. Six rows
// and four separators end at 3 + 108 + 20 = 131, which fits inside the 134-pixel height.
void PaintTrayMenu(QPainter& p, const QRect& r) {
    struct Item {
        int picture;
        const char* text;
        bool submenu;
    };
    // 0 marks a separator.
    static const Item kItems[] = {{kImgShow, "Show", false},
                                  {0, nullptr, false},
                                  {kImgSearchManager, "Manage Searches...", false},
                                  {kImgSettings, "Settings...", false},
                                  {0, nullptr, false},
                                  {kImgPosition, "Position", true},
                                  {0, nullptr, false},
                                  {kImgHelp, "Help", true},
                                  {0, nullptr, false},
                                  {kImgExit, "Exit", false}};
    p.setPen(kFrameGrey);
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // A grey column, 22 pixels wide, runs behind the pictures, which are drawn 3 pixels in.
    // Separators start at 26, past this column.
    p.fillRect(QRect(r.left() + 1, r.top() + 1, 22, r.height() - 2), kFaceGrey);
    QFont font = p.font();
    font.setPixelSize(11);
    int y = r.top() + 3;
    for (const Item& item : kItems) {
        if (item.picture == 0) {
            p.setPen(QColor(200, 200, 200));
            p.drawLine(r.left() + 26, y + 2, r.right() - 4, y + 2);
            y += 5;
            continue;
        }
        const QRect row(r.left() + 1, y, r.width() - 2, 18);
        p.drawPixmap(row.left() + 3, row.top() + 1, AppImagePixmap(item.picture, 16));
        // One font object serves every row, so bold must be set on each pass, or it would carry
        // over from the previous row.
        font.setBold(item.picture == kImgShow);  // the default item
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(row.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(item.text));
        if (item.submenu) {
            const int cx = row.right() - 8, cy = row.center().y();
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            // A right-pointing triangle 6 pixels tall, its left edge 8 pixels from the row's right
            // end.
            p.drawPolygon(QPolygon({QPoint(cx, cy - 3), QPoint(cx + 3, cy), QPoint(cx, cy + 3)}));
        }
        y += 18;
    }
}

// The strip starts 14 pixels down, which leaves a band above it for the step markers at top + 7.
// At 440 wide, the box spans x 20 to 403. Its text area, 274 pixels wide, ends at 297, before the
// engine picker (303 to 346) and the button (351 to 399). The clipboard sits at 413, outside the
// box.
void PaintSearchWindow(QPainter& p, const QRect& r) {
    const QRect strip(r.left() + 2, r.top() + 14, r.width() - 4, 34);
    p.setPen(QPen(QColor(70, 80, 95), 1));
    p.setBrush(QColor(226, 232, 240));
    p.drawRoundedRect(strip, 8, 8);
    // Move grip.
    p.setPen(QColor(150, 158, 170));
    // Three vertical lines, 3 pixels apart, starting 6 pixels into the strip and kept 10 pixels
    // clear of its top and bottom.
    for (int i = 0; i < 3; ++i) {
        p.drawLine(strip.left() + 6 + 3 * i, strip.top() + 10, strip.left() + 6 + 3 * i,
                   strip.bottom() - 10);
    }
    const QRect box(strip.left() + 18, strip.top() + 7, strip.width() - 52, 20);
    p.setPen(kFrameGrey);
    p.setBrush(Qt::white);
    p.drawRect(box);
    const QRect text(box.left() + 4, box.top(), box.width() - 110, box.height());
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("korvalen tutorial|"));
    const QRect engine(box.right() - 100, box.top() + 2, 44, 16);
    p.drawPixmap(engine.left() + 2, engine.top(), AppImagePixmap(kImgWebSite, 16));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // A downward triangle, 8 pixels wide and 4 tall, to the right of the engine's picture.
    p.drawPolygon(QPolygon({QPoint(engine.left() + 24, engine.top() + 6),
                            QPoint(engine.left() + 32, engine.top() + 6),
                            QPoint(engine.left() + 28, engine.top() + 10)}));
    const QRect button(box.right() - 52, box.top() + 2, 49, 16);
    p.setPen(QColor(40, 80, 150));
    p.setBrush(QColor(47, 111, 208));
    p.drawRoundedRect(button, 3, 3);
    p.setPen(Qt::white);
    p.drawText(button, Qt::AlignCenter, QStringLiteral("Search"));
    // Paste button: a clipboard.
    const QRect paste(strip.right() - 24, strip.top() + 9, 12, 16);
    p.setPen(QColor(110, 80, 40));
    p.setBrush(QColor(176, 132, 72));
    p.drawRoundedRect(paste, 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(paste.adjusted(2, 3, -2, -2));
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRect(paste.left() + 3, paste.top() - 1, 6, 3));
    // The markers sit over the text, the engine picker and the button, so 1 to 3 run from left to
    // right.
    DrawStep(p, QPointF(text.center().x(), r.top() + 7), 1);
    DrawStep(p, QPointF(engine.left() + 14, r.top() + 7), 2);
    DrawStep(p, QPointF(button.center().x(), r.top() + 7), 3);
}

// At 250×170, the address bar spans y 22 to 37 and the page spans y 43 to 124. The name row starts
// at 139, and the OK button spans x 193 to 236. Marker 5, at y 127, fits in the gap above the name
// row.
void PaintCaptureBrowser(QPainter& p, const QRect& r) {
    DrawWindowFrame(p, r, QStringLiteral("Add Search"));
    // DrawWindowFrame leaves the font bold, so it is set back to normal here before the address
    // text is drawn.
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(false);
    p.setFont(font);
    // Address bar.
    const QRect address(r.left() + 8, r.top() + 22, r.width() - 40, 16);
    p.setPen(kFrameGrey);
    p.setBrush(Qt::white);
    p.drawRect(address);
    p.setPen(Qt::black);
    p.drawText(address.adjusted(4, 0, 0, 0), Qt::AlignVCenter,
               QStringLiteral("https://www.example.org/"));
    DrawStep(p, QPointF(address.right() + 14, address.center().y()), 1);
    // The page with its search field, outlined red once clicked.
    const QRect page(r.left() + 8, address.bottom() + 6, r.width() - 16, r.height() - 88);
    p.fillRect(page, QColor(248, 250, 252));
    p.fillRect(QRect(page.left() + 10, page.top() + 8, 60, 12), QColor(180, 196, 220));
    const QRect field(page.left() + 40, page.top() + 30, page.width() - 110, 16);
    // A 2-pixel red pen outlines the field; the next lines set the pen again before drawing the Go
    // button.
    p.setPen(QPen(QColor(220, 30, 30), 2));
    p.setBrush(Qt::white);
    p.drawRect(field);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(kFaceGrey);
    p.drawRect(QRect(field.right() + 6, field.top(), 40, 16));
    p.drawText(QRect(field.right() + 6, field.top(), 40, 16), Qt::AlignCenter,
               QStringLiteral("Go"));
    DrawStep(p, QPointF(field.left() - 20, field.center().y()), 2);
    DrawStep(p, QPointF(field.center().x(), field.bottom() + 12), 3);
    // Name box and OK button.
    const QRect name(r.left() + 50, r.bottom() - 30, r.width() - 150, 16);
    p.setPen(Qt::black);
    p.drawText(QRect(r.left() + 8, name.top(), 40, 16), Qt::AlignVCenter, QStringLiteral("Name:"));
    p.setPen(kFrameGrey);
    p.setBrush(Qt::white);
    p.drawRect(name);
    p.setPen(Qt::black);
    p.drawText(name.adjusted(4, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Example"));
    DrawStep(p, QPointF(name.right() + 12, name.center().y()), 4);
    const QRect ok(r.right() - 56, name.top() - 2, 44, 20);
    p.setPen(kFrameGrey);
    p.setBrush(kFaceGrey);
    p.drawRect(ok);
    p.setPen(Qt::black);
    p.drawText(ok, Qt::AlignCenter, QStringLiteral("OK"));
    DrawStep(p, QPointF(ok.center().x(), ok.top() - 10), 5);
}

}  // namespace

// The fixed size policy makes layouts give the widget exactly its sizeHint, the same rectangle
// that paintEvent draws into.
TutorialPicture::TutorialPicture(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TutorialPicture::sizeHint() const {
    switch (kind_) {
        case Kind::TrayArea:
            return {120, 26};
        case Kind::TrayMenu:
            return {150, 134};
        case Kind::SearchWindow:
            return {440, 50};
        case Kind::CaptureBrowser:
            return {250, 170};
    }
    // Reached only if kind_ holds a value outside the enum; the empty size then leaves nothing to
    // paint.
    return {};
}

void TutorialPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Uses sizeHint instead of rect(), so the drawing keeps its design size even if the widget
    // gets a different geometry.
    const QRect r(QPoint(0, 0), sizeHint());
    switch (kind_) {
        case Kind::TrayArea:
            PaintTrayArea(p, r);
            break;
        case Kind::TrayMenu:
            PaintTrayMenu(p, r);
            break;
        case Kind::SearchWindow:
            PaintSearchWindow(p, r);
            break;
        case Kind::CaptureBrowser:
            PaintCaptureBrowser(p, r);
            break;
    }
}

}  // namespace kv

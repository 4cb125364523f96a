#include "ui/search/search_window.h"

#include "search/keyword_encoding.h"
#include "search/search_dispatch.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/property_bag.h"
#include "ui/search/command_button_ex.h"
#include "ui/search/search.h"
#include "ui/search/search_grip.h"
#include "ui/widgets/window_fit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace kv {
namespace {

const QColor kFrameColour(127, 157, 185);
constexpr int kCornerDiameter = 9;
constexpr int kSearchLeft = 21;
constexpr int kSearchTop = 8;
constexpr int kGripWidth = 3;

QPixmap PastePicture(bool pressed) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int shift = pressed ? 1 : 0;
    painter.setPen(QColor(90, 70, 40));
    painter.setBrush(QColor(214, 170, 100));
    painter.drawRoundedRect(QRectF(2.5 + shift, 2.5 + shift, 10, 12), 1.5, 1.5);
    painter.setBrush(Qt::white);
    painter.setPen(QColor(110, 110, 110));
    painter.drawRect(QRectF(5.5 + shift, 5.5 + shift, 9, 9));
    painter.setPen(QColor(120, 140, 170));
    for (int y = 8; y <= 12; y += 2) painter.drawLine(7 + shift, y + shift, 13 + shift, y + shift);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(QColor(170, 170, 170));
    painter.drawRect(QRectF(5.5 + shift, 1.5 + shift, 4, 2));
    return picture;
}

}  // namespace

frmSearch::frmSearch(Services services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      services_(std::move(services)),
      search_(new Search(this)),
      cbePaste_(new CommandButtonEx(this)),
      imgMove_(new SearchGrip(SearchGrip::Kind::Move, this)),
      imgResize_{new SearchGrip(SearchGrip::Kind::Resize, this),
                 new SearchGrip(SearchGrip::Kind::Resize, this)},
      tmrClose_(new QTimer(this)),
      tmrDeactivated_(new QTimer(this)) {
    tmrDeactivated_->setSingleShot(true);
    tmrDeactivated_->setInterval(kDeactivationSettleMs);
    connect(tmrDeactivated_, &QTimer::timeout, this, &frmSearch::OnDeactivationSettled);
    setWindowTitle(QStringLiteral("Diridezi Virure Revero"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setMinimumSize(kDesignWidth, kHeight);
    setMaximumHeight(kHeight);
    setAutoFillBackground(true);

    cbePaste_->SetButtonImage(PastePicture(false));
    cbePaste_->SetButtonHoverImage(PastePicture(false));
    cbePaste_->SetButtonDownImage(PastePicture(true));
    cbePaste_->setToolTip(QStringLiteral("Paste"));
    cbePaste_->setFocusPolicy(Qt::NoFocus);
    imgMove_->setGeometry(6, 8, 12, 22);

    tmrClose_->setInterval(kFadeIntervalMs);
    connect(tmrClose_, &QTimer::timeout, this, &frmSearch::OnFadeTick);
    search_->SetEngines(&services_.lists);
    connect(search_, &Search::DoSearch, this, &frmSearch::OnDoSearch);
    connect(search_, &Search::EscapePressed, this, &frmSearch::HideMe);
    // The focus leaving for another window is a deactivation like any other, and like any
    // other only one that lasts hides the strip (see changeEvent).
    connect(search_, &Search::FocusLeft, this, [this] {
        if (!QGuiApplication::focusWindow() || QGuiApplication::focusWindow() != windowHandle()) {
            if (searchShown_) tmrDeactivated_->start();
        }
    });
    connect(cbePaste_, &CommandButtonEx::Click, this, &frmSearch::Paste);

    connect(imgMove_, &SearchGrip::Pressed, this, &frmSearch::BeginDrag);
    connect(imgMove_, &SearchGrip::Dragged, this, &frmSearch::OnMoveGripDragged);
    connect(imgMove_, &SearchGrip::Released, this, [this] { moving_ = false; });
    for (SearchGrip* grip : imgResize_) {
        connect(grip, &SearchGrip::Pressed, this, &frmSearch::BeginDrag);
        connect(grip, &SearchGrip::Released, this, &frmSearch::OnGripReleased);
    }
    connect(imgResize_[0], &SearchGrip::Dragged, this, &frmSearch::OnLeftGripDragged);
    connect(imgResize_[1], &SearchGrip::Dragged, this, &frmSearch::OnRightGripDragged);

    // Load: the saved place and width, then the saved position. The saved numbers stay as
    // they are in the settings until the user moves or sizes the window.
    const SettingsRecord& settings = services_.settings;
    const QRect desktop = DesktopGeometry();
    const QSize size(FitLength(settings.frmSearchWidth, kDesignWidth, desktop.width()), kHeight);
    setGeometry(
        QRect(FitPlace(settings.frmSearchLeft, settings.frmSearchTop, size, desktop), size));
    Layout();
    savedWidth_ = width();
    loaded_ = true;
    ApplyPosition(settings.frmSearchPosition);
}

frmSearch::~frmSearch() = default;

void frmSearch::Layout() {
    const int w = width();
    search_->setGeometry(kSearchLeft, kSearchTop, w - 48, Search::kHeight);
    cbePaste_->setGeometry(kSearchLeft + search_->width() + 5, 11, 16, 16);
    imgResize_[0]->setGeometry(0, 4, kGripWidth, 30);
    imgResize_[1]->setGeometry(w - kGripWidth, 4, kGripWidth, 30);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, w, height()), kCornerDiameter / 2.0, kCornerDiameter / 2.0);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void frmSearch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kFrameColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), kCornerDiameter / 2.0,
                            kCornerDiameter / 2.0);
}

void frmSearch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!loaded_) return;
    Layout();
    // Showing the window hands it the size it was given while hidden. That is no change of
    // size, and saving the place then would put a corner's place over the user's own.
    if (width() == savedWidth_) return;
    savedWidth_ = width();
    services_.settings.frmSearchWidth = width();
    SaveGeometry();
}

void frmSearch::SaveGeometry() {
    services_.settings.frmSearchLeft = x();
    services_.settings.frmSearchTop = y();
    services_.settingsStore.SaveSettings();
}

void frmSearch::ShowMe() {
    if (searchShown_) return;
    tmrClose_->stop();
    fadeAlpha_ = 255;
    setWindowOpacity(1.0);
    searchShown_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    search_->SetText(QString());
    show();
    raise();
    activateWindow();
    search_->FocusText();
    if (services_.settings.frmSearchAutoPaste) Paste();
}

void frmSearch::HideMe() {
    if (!searchShown_) return;
    searchShown_ = false;
    // While it fades out the strip takes no clicks, and a button of it gives up the pointer it
    // holds: a click meant for the tray icon or another program goes there.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && isAncestorOf(grabber)) {
        grabber->releaseMouse();
    }
    fadeAlpha_ = 255;
    tmrClose_->start();
}

bool frmSearch::IsFading() const {
    return tmrClose_->isActive();
}

void frmSearch::FinishHiding() {
    if (!IsFading()) return;
    fadeAlpha_ = 0;
    OnFadeTick();
}

void frmSearch::OnFadeTick() {
    setWindowOpacity(fadeAlpha_ / 255.0);
    if (fadeAlpha_ > 9) {
        fadeAlpha_ -= 10;
        return;
    }
    fadeAlpha_ = 255;
    tmrClose_->stop();
    hide();
    setWindowOpacity(1.0);
    emit FadedOut();
}

void frmSearch::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another window became the active one: the strip steps aside. Hiding itself also
    // deactivates the window, which HideMe ignores once the fade has begun. X hands the focus
    // back and forth while a key grab ends, so a hotkey pressed over another window can
    // activate that window again for an instant after this one took the focus: only a loss
    // that lasts is acted on.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && searchShown_) {
        tmrDeactivated_->start();
    }
}

void frmSearch::OnDeactivationSettled() {
    if (!isActiveWindow() && searchShown_ && !search_->IsListShown()) HideMe();
}

void frmSearch::closeEvent(QCloseEvent* event) {
    if (services_.state != nullptr && services_.state->Exiting()) {
        event->accept();
        return;
    }
    event->ignore();
    HideMe();
}

void frmSearch::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        HideMe();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void frmSearch::Paste() {
    if (!services_.readClipboard) return;
    services_.readClipboard([this](bool hasText, const QString& text) {
        if (!hasText || !isVisible()) return;
        search_->PasteText(text);
        search_->SelectText();
    });
}

void frmSearch::OnDoSearch(const QString& keywords, const QString& engineKey) {
    if (engineKey.isEmpty()) {
        if (services_.warn) {
            services_.warn(QStringLiteral("Korvalen"),
                           QStringLiteral("Please add some search engine definitions."));
        }
        if (services_.manageSearches) services_.manageSearches();
        return;
    }
    const std::optional<EngineRecord> engine =
        services_.store.Catalogue().Engine(EngineIdFromKey(engineKey));
    close();
    // An engine removed behind the list's back is not searched with another row's template.
    if (!engine || keywords.isEmpty()) return;
    QString error;
    if (!SearchWithEngine(*engine, keywords, &error) && services_.searchFailed) {
        services_.searchFailed(error);
    }
}

bool frmSearch::SearchWithEngine(const EngineRecord& engine, const QString& keywords,
                                 QString* error) {
    const cData bag = DecodeFormData(engine.fields.data2);
    return services_.dispatcher.DispatchSearch(
        engine.fields.data1, keywords, engine.fields.postMethod, error, bag.GetData(kCharsetKey),
        bag.GetData(QLatin1String(kKeywordEncodingKey)));
}

void frmSearch::ReloadEngines() {
    // An empty or unreadable store leaves the list as it is.
    if (!services_.lists.ReloadEngines()) return;
    // After a reload the engine with the lowest Order is chosen.
    search_->ChooseFirst();
}

WorkArea frmSearch::CurrentWorkArea() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? WorkArea::FromRect(screen->availableGeometry()) : WorkArea{};
}

QRect frmSearch::ScreenGeometry() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void frmSearch::ApplyPosition(int code) {
    SettingsRecord& settings = services_.settings;
    const QSize size = frameGeometry().size();
    const QPoint customPlace =
        FitPlace(settings.frmSearchLeft, settings.frmSearchTop, size, DesktopGeometry());
    const auto place = PlaceForPosition(code, CurrentWorkArea(), size, customPlace);
    if (place) move(*place);
    settings.frmSearchPosition = code;
    services_.settingsStore.SaveSettings();
}

void frmSearch::BeginDrag(QPoint grabPoint) {
    grab_ = grabPoint;
    dragWorkArea_ = CurrentWorkArea();
    moving_ = true;
}

void frmSearch::OnMoveGripDragged(QPoint point) {
    const QPoint delta = point - grab_;
    if (services_.settings.Dockable) {
        if (moving_) move(DockMove(pos(), frameGeometry().size(), delta, dragWorkArea_, docked_));
    } else {
        move(pos() + delta);
    }
    services_.settings.frmSearchPosition = kCustom;
    SaveGeometry();
}

void frmSearch::OnLeftGripDragged(QPoint point) {
    setGeometry(ResizeFromLeft(geometry(), point.x() - grab_.x(), services_.settings.Dockable,
                               kDesignWidth, ScreenGeometry().left()));
}

void frmSearch::OnRightGripDragged(QPoint point) {
    const QRect screen = ScreenGeometry();
    resize(ResizeFromRight(width(), x(), point.x() - grab_.x(), services_.settings.Dockable,
                           kDesignWidth, screen.left() + screen.width()),
           kHeight);
}

void frmSearch::OnGripReleased() {
    services_.settings.frmSearchPosition = kCustom;
    SaveGeometry();
}

}  // namespace kv

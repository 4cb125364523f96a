// The capture browser's address list and its window's place and size, kept in the user's
// config from one process to the next.
#include "capture/frm_web_browser.h"
#include "platform/user_config.h"
#include "ui/widgets/window_fit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace kv {
namespace {

// "left,top,width,height" as SaveWindowState writes it; nothing for any other text.
std::optional<QRect> PlaceFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// An address as the list keeps it in the file: without a password the address may carry.
QString KeptAddress(const QString& address) {
    return QUrl(address).adjusted(QUrl::RemovePassword).toString();
}

}  // namespace

void frmWebBrowser::RestoreWindowState() {
    const UserConfig config;
    // The addresses the window holds already (the page being opened) are the newest; the kept
    // ones go before them, the newest of those first while there is room.
    const QString typed = cmbURL_->currentText();
    const int current = cmbURL_->currentIndex();
    const QStringList kept = config.List(ConfigKey::CaptureAddressHistory);
    int added = 0;
    for (auto it = kept.crbegin(); it != kept.crend() && cmbURL_->count() < kHistoryLength; ++it) {
        if (it->isEmpty() || cmbURL_->findText(*it, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        cmbURL_->insertItem(0, *it);
        ++added;
    }
    // Inserting moves the current entry, or makes the first one current in an empty box.
    cmbURL_->setCurrentIndex(current < 0 ? -1 : current + added);
    cmbURL_->setEditText(typed);

    QScreen* screen = this->screen();
    if (!screen) return;
    const std::optional<QRect> saved = PlaceFromText(config.Value(ConfigKey::CaptureWindowPlace));
    if (saved) {
        // On the screen it was left on, if that is still there; whole on that screen's work
        // area, whatever the numbers say.
        if (QScreen* there = QGuiApplication::screenAt(saved->center())) screen = there;
        const QRect work = screen->availableGeometry();
        resize(FitLength(saved->width(), minimumWidth(), work.width()),
               FitLength(saved->height(), minimumHeight(), work.height()));
        move(FitPlace(saved->x(), saved->y(), frameGeometry().size(), work));
        return;
    }
    // Centred the first time it ever shows.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void frmWebBrowser::SaveWindowState() const {
    // A window never shown has nothing of its own to keep.
    if (!placed_) return;
    QStringList addresses;
    for (int i = 0; i < cmbURL_->count(); ++i) addresses.append(KeptAddress(cmbURL_->itemText(i)));
    const UserConfig config;
    // A config that cannot be written costs the user the list and the place next time only;
    // the failure is logged.
    (void)config.SetList(ConfigKey::CaptureAddressHistory, addresses);
    if (isMinimized() || isMaximized() || isFullScreen()) return;
    (void)config.SetValue(
        ConfigKey::CaptureWindowPlace,
        QStringLiteral("%1,%2,%3,%4").arg(pos().x()).arg(pos().y()).arg(width()).arg(height()));
}

}  // namespace kv

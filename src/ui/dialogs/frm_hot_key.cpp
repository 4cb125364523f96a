#include "ui/dialogs/frm_hot_key.h"

#include "platform/hotkey.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "ui/dialogs/fixed_dialog.h"
#include "ui/dialogs/hotkey_frame.h"
#include "ui/dialogs/twips_layout.h"
#include "ui/widgets/app_images.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

frmHotKey::frmHotKey(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
                     DialogMessageSink message, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags),
      record_(record),
      settingsStore_(settingsStore),
      hotKey_(hotKey),
      message_(message ? std::move(message) : MessageBoxSink(this)) {
    setObjectName(QStringLiteral("frmHotKey"));
    setModal(false);
    setWindowTitle(QStringLiteral("Select HotKey"));
    setWindowIcon(AppImage(kImgSettings));
    const TwipsLayout twips(font());
    setFixedSize(twips.Size(3255, 3015));

    auto* lblInfo = new QLabel(
        QStringLiteral("The default hotkey is already taken. Please select a new hotkey."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo1"));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setGeometry(twips.Rect(120, 120, 3015, 495));

    hotkeyFrame_ = new HotkeyFrame(this);
    hotkeyFrame_->setGeometry(twips.Rect(120, 720, 3015, 1695));
    connect(hotkeyFrame_->chkHotkey(), &QCheckBox::clicked, this, &frmHotKey::EnableRule);

    QPushButton* cmdOk = NewDialogButton(QStringLiteral("&OK"), QStringLiteral("cmdOk"),
                                         twips.Rect(840, 2520, 1095, 375), this);
    cmdOk->setDefault(true);
    QPushButton* cmdCancel = NewDialogButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"),
                                             twips.Rect(2040, 2520, 1095, 375), this);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (ApplyValues()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmHotKey::SwitchOffAndClose);

    LoadValues();
    EnableRule();

    CenterOnScreen(this);
}

frmHotKey* frmHotKey::ShowNew(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
                              DialogMessageSink message, QWidget* parent) {
    auto* dialog = new frmHotKey(record, settingsStore, hotKey, std::move(message), parent);
    ShowOwnedDialog(dialog);
    return dialog;
}

void frmHotKey::LoadValues() {
    hotkeyFrame_->LoadValues(record_);
}

bool frmHotKey::ApplyValues() {
    if (!hotkeyFrame_->ApplyValues(record_, hotKey_, message_)) return false;
    settingsStore_.SaveSettings();
    return true;
}

// Whatever the box says, the hotkey stays switched on in the saved settings until OK or Cancel
// decides: a dialog dismissed with Escape means "ask me again at the next start".
void frmHotKey::EnableRule() {
    hotkeyFrame_->ApplyEnableRule();
    record_.HotkeyEnabled = true;
    settingsStore_.SaveSettings();
}

void frmHotKey::SwitchOffAndClose() {
    hotKey_.DeleteHotkey(kSearchHotkeyId);
    record_.HotkeyEnabled = false;
    settingsStore_.SaveSettings();
    accept();
}

}  // namespace kv

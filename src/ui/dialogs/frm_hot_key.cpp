/*
 * Builds the dialog that asks for another hotkey. The hotkey controls live in a HotkeyFrame that
 * loads from and applies to the shared SettingsRecord, and the dialog saves each change through
 * the SettingsStore. When the hotkey goes through a command line, the notice is replaced by
 * guidance on binding the command, with a button to add a GNOME shortcut on that desktop. OK
 * applies and saves, and Cancel switches the hotkey off.
 */
#include "ui/dialogs/frm_hot_key.h"

#include "platform/desktop_session.h"
#include "platform/hotkey.h"
#include "platform/hotkey_bindings.h"
#include "platform/maker_addresses.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "ui/dialogs/desktop_shortcut.h"
#include "ui/dialogs/fixed_dialog.h"
#include "ui/dialogs/hotkey_frame.h"
#include "ui/dialogs/twips_layout.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/text_room.h"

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
      message_(message ? std::move(message) : MessageBoxSink(this)),
      question_([this](const QString& title, const QString& text) {
          return QMessageBox::question(this, title, text) == QMessageBox::Yes;
      }) {
    setObjectName(QStringLiteral("frmHotKey"));
    setModal(false);
    setWindowTitle(QStringLiteral("Select HotKey"));
    setWindowIcon(AppImage(kImgSettings));
    const TwipsLayout twips(font());
    const bool commandLine = hotKey_.Mechanism() == HotkeyMechanism::kCommandLine;
    // The guidance holds a config line to copy: it needs room the short notice does not.
    const int infoHeight = commandLine ? 1695 : 495;
    const int width = commandLine ? 6015 : 3255;
    // below is how far everything under the notice moves down: 1695 - 495 = 1200 twips with
    // guidance, 0 otherwise. The height then becomes 3315 + 1200 = 4515 twips.
    const int below = infoHeight - 495;
    setFixedSize(twips.Size(width, 3315 + below));

    lblInfo_ = new QLabel(
        QStringLiteral("The default hotkey is already taken. Please select a new hotkey."), this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo1"));
    lblInfo_->setTextFormat(Qt::PlainText);
    lblInfo_->setWordWrap(true);
    lblInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblInfo_->setGeometry(twips.Rect(120, 120, width - 240, infoHeight));

    hotkeyFrame_ = new HotkeyFrame(this);
    hotkeyFrame_->setGeometry(twips.Rect(120, 720 + below, 3015, 1695));
    // Ticking or clearing the check box saves the hotkey as switched on at once; see EnableRule.
    connect(hotkeyFrame_->chkHotkey(), &QCheckBox::clicked, this, &frmHotKey::EnableRule);

    auto* lblMechanism = new QLabel(HotkeyMechanismText(hotKey_.Mechanism()), this);
    lblMechanism->setObjectName(QStringLiteral("lblMechanism"));
    lblMechanism->setTextFormat(Qt::PlainText);
    lblMechanism->setWordWrap(true);
    lblMechanism->setGeometry(twips.Rect(120, 2460 + below, width - 240, 435));

    if (commandLine) {
        // Every change in the frame rewrites the guidance, because the command line names the key.
        connect(hotkeyFrame_, &HotkeyFrame::Changed, this, &frmHotKey::ShowGuidance);
        if (CurrentDesktopSession().desktop == DesktopKind::kGnome) {
            cmdGnomeShortcut_ = NewDialogButton(QStringLiteral("Add to &GNOME Shortcuts..."),
                                                QStringLiteral("cmdGnomeShortcut"),
                                                twips.Rect(3255, 720 + below, 2640, 375), this);
            connect(cmdGnomeShortcut_, &QPushButton::clicked, this, &frmHotKey::AddGnomeShortcut);
        }
    }

    QPushButton* cmdOk = NewDialogButton(QStringLiteral("&OK"), QStringLiteral("cmdOk"),
                                         twips.Rect(width - 2415, 2820 + below, 1095, 375), this);
    cmdOk->setDefault(true);
    QPushButton* cmdCancel =
        NewDialogButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"),
                        twips.Rect(width - 1215, 2820 + below, 1095, 375), this);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        // The dialog stays open when the hotkey is taken, so the user can pick another.
        if (ApplyValues()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmHotKey::SwitchOffAndClose);

    // The values are loaded before EnableRule applies its rule to them, and the guidance comes
    // last so it names the loaded key.
    LoadValues();
    EnableRule();
    if (commandLine) ShowGuidance();

    // Runs after every text is set, and the dialog is centred only at its final size.
    FitTexts(this);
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
    // Settings are saved only after the frame accepted the values.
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
    // False only when no hotkey was held: then there is nothing to let go.
    (void)hotKey_.DeleteHotkey(kSearchHotkeyId);
    // HotkeyEnabled is saved as false before the GNOME shortcut follows, so FollowHotkeySettings
    // removes the shortcut.
    record_.HotkeyEnabled = false;
    settingsStore_.SaveSettings();
    FollowHotkeySettings(record_, message_);
    accept();
}

void frmHotKey::ShowGuidance() {
    lblInfo_->setText(CommandLineGuidance(CurrentDesktopSession().desktop,
                                          hotkeyFrame_->Modifiers(), hotkeyFrame_->VirtualKey()));
    if (cmdGnomeShortcut_) {
        // The button is usable only while the hotkey is ticked and a key is chosen; a key of 0
        // counts as none.
        cmdGnomeShortcut_->setEnabled(hotkeyFrame_->HotkeyChecked() &&
                                      hotkeyFrame_->VirtualKey() > 0);
    }
    // Another key makes another command line: the dialog grows where it needs more room.
    FitTexts(this);
}

void frmHotKey::AddGnomeShortcut() {
    const int modifiers = hotkeyFrame_->Modifiers();
    const int virtualKey = hotkeyFrame_->VirtualKey();
    const QString question =
        QStringLiteral(
            "Add a shortcut to GNOME's keyboard settings that runs \"%1\" on %2?\n"
            "Switching the hotkey off removes it again.")
            .arg(QLatin1String(kToggleCommand), HotkeyText(modifiers, virtualKey));
    // A no answer ends here, with nothing added or saved.
    if (!question_(QString::fromLatin1(kProductName), question)) return;
    // The shortcut is added before the values are applied. If applying then fails, the shortcut
    // stays added and the dialog stays open.
    if (!AddGnomeToggleShortcut(modifiers, virtualKey, message_)) return;
    if (ApplyValues()) accept();
}

}  // namespace kv

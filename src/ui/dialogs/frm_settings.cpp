/*
 * Builds the settings dialog on a twips grid, fills it from the shared SettingsRecord and, on OK,
 * writes the hotkey, the two search-window options and the log-on start back before saving through
 * SettingsStore. The hotkey controls live in HotkeyFrame, which registers the combination through
 * HotKey and refuses when it is taken. The log-on start is read from and written to the system
 * entries for executablePath_, not the record. Every failure is reported through message_, which
 * falls back to real message boxes. ShowCompositorRule can later add a read-only rule box below
 * the fitted layout, growing the dialog once.
 */
#include "ui/dialogs/frm_settings.h"

#include "platform/maker_addresses.h"
#include "settings/autostart.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "ui/dialogs/fixed_dialog.h"
#include "ui/dialogs/hotkey_frame.h"
#include "ui/dialogs/twips_layout.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/text_room.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace kv {
namespace {

// Places a check box in a fixed rectangle taken from the twips grid and gives it a tooltip; the
// parent passed in owns it.
QCheckBox* NewCheckBox(const QString& caption, const QString& name, const QString& tip,
                       const QRect& place, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setGeometry(place);
    return box;
}

}  // namespace

// The record, store and hotkey are held by reference, so they must outlive the dialog. An empty
// message sink is replaced by one that shows message boxes parented to this dialog.
frmSettings::frmSettings(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
                         QString executablePath, DialogMessageSink message, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags),
      record_(record),
      settingsStore_(settingsStore),
      hotKey_(hotKey),
      executablePath_(std::move(executablePath)),
      message_(message ? std::move(message) : MessageBoxSink(this)) {
    setObjectName(QStringLiteral("frmSettings"));
    setModal(false);
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(AppImage(kImgSettings));
    // Every position below is in twips converted through the dialog's font, so the layout scales
    // with the desktop font; 5655 by 2535 twips is the size before FitTexts.
    const TwipsLayout twips(font());
    setFixedSize(twips.Size(5655, 2535));

    auto* fraStart = new QGroupBox(QStringLiteral("Launch at Startup"), this);
    fraStart->setObjectName(QStringLiteral("fraStart"));
    fraStart->setGeometry(twips.Rect(120, 120, 2295, 1095));
    auto* pctBox = new QWidget(fraStart);
    pctBox->setObjectName(QStringLiteral("pctBox"));
    pctBox->setGeometry(twips.Rect(120, 240, 2055, 735));
    const QString startCaptions[3] = {QStringLiteral("&Don't start"),
                                      QStringLiteral("&Start for current user"),
                                      QStringLiteral("Start for &all users")};
    for (int i = 0; i < 3; ++i) {
        optAutoStart_[i] = new QRadioButton(startCaptions[i], pctBox);
        optAutoStart_[i]->setObjectName(QStringLiteral("optAutoStart%1").arg(i));
        optAutoStart_[i]->setGeometry(twips.Rect(0, 240 * i, 2055, 255));
    }
    // "Don't start" is only a default here; LoadValues replaces it from the system entries right
    // after.
    optAutoStart_[0]->setChecked(true);

    auto* frafrmMain = new QGroupBox(QStringLiteral("Search dialog options"), this);
    frafrmMain->setObjectName(QStringLiteral("frafrmMain"));
    frafrmMain->setGeometry(twips.Rect(120, 1320, 2295, 855));
    chkDockable_ = NewCheckBox(QStringLiteral("Enable &docking"), QStringLiteral("chkDockable"),
                               QStringLiteral("Enable search window docking"),
                               twips.Rect(120, 240, 2055, 255), frafrmMain);
    chkAutoPaste_ =
        NewCheckBox(QStringLiteral("Auto paste text"), QStringLiteral("chkAutoPaste"),
                    QStringLiteral("Automatically paste text from clipboard to the search field"),
                    twips.Rect(120, 480, 2055, 255), frafrmMain);

    hotkeyFrame_ = new HotkeyFrame(this);
    hotkeyFrame_->setGeometry(twips.Rect(2520, 120, 3015, 1695));

    QPushButton* cmdOk = NewDialogButton(QStringLiteral("&OK"), QStringLiteral("cmdOk"),
                                         twips.Rect(3240, 2040, 1095, 375), this);
    cmdOk->setDefault(true);
    QPushButton* cmdCancel = NewDialogButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"),
                                             twips.Rect(4440, 2040, 1095, 375), this);
    // OK closes only when ApplyValues succeeds, so a taken hotkey leaves the dialog open for
    // another choice. Cancel discards the edits because nothing is written before OK.
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (ApplyValues()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // LoadValues runs before ApplyEnableRule so the modifier boxes and key list are enabled to
    // match the loaded switch. setChecked does not emit clicked, so the rule would not be applied
    // otherwise.
    LoadValues();
    hotkeyFrame_->ApplyEnableRule();

    // Texts are fitted before centring, because fitting can change the size that centring uses.
    FitTexts(this);
    CenterOnScreen(this);
}

frmSettings* frmSettings::ShowNew(SettingsRecord& record, SettingsStore& settingsStore,
                                  HotKey& hotKey, QString executablePath, DialogMessageSink message,
                                  QWidget* parent) {
    auto* dialog = new frmSettings(record, settingsStore, hotKey, std::move(executablePath),
                                   std::move(message), parent);
    ShowOwnedDialog(dialog);
    return dialog;
}

void frmSettings::ShowCompositorRule(const QString& compositor, const QString& rule) {
    // Only the first call builds the widgets and grows the dialog; later calls just replace the
    // text.
    if (!txtCompositorRule_) {
        // Below everything else: on the desktops that need no rule the dialog stays as it is.
        const TwipsLayout twips(font());
        auto* caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("lblCompositorRule"));
        caption->setWordWrap(true);
        caption->setText(QStringLiteral("%1 places the search strip, not Korvalen. For the "
                                        "chosen position add this to its config:")
                             .arg(compositor));
        // Under the dialog as it was fitted to its texts, across its whole width.
        const int top = height();
        const int margin = twips.Pixels(120);
        caption->setGeometry(margin, top, width() - 2 * margin, twips.Pixels(435));
        txtCompositorRule_ = new QPlainTextEdit(this);
        txtCompositorRule_->setObjectName(QStringLiteral("txtCompositorRule"));
        txtCompositorRule_->setReadOnly(true);
        txtCompositorRule_->setGeometry(margin, top + twips.Pixels(455), width() - 2 * margin,
                                        twips.Pixels(735));
        setFixedSize(width(), top + twips.Pixels(3845 - 2535));
        caption->show();
        txtCompositorRule_->show();
        // Fitted again because the new caption may need more room than its rectangle.
        FitTexts(this);
    }
    txtCompositorRule_->setPlainText(rule);
}

QString frmSettings::CompositorRule() const {
    return txtCompositorRule_ ? txtCompositorRule_->toPlainText() : QString();
}

void frmSettings::LoadValues() {
    hotkeyFrame_->LoadValues(record_);
    chkDockable_->setChecked(record_.Dockable);
    chkAutoPaste_->setChecked(record_.frmSearchAutoPaste);
    // The current-user entry is checked first, so when both entries exist the current-user option
    // is shown; with neither, index 0 stays.
    int start = 0;
    if (IsAutostart(AutostartRoot::CurrentUser, executablePath_)) {
        start = 1;
    } else if (IsAutostart(AutostartRoot::AllUsers, executablePath_)) {
        start = 2;
    }
    optAutoStart_[start]->setChecked(true);
}

bool frmSettings::ApplyValues() {
    // A refused hotkey returns before anything else is touched, so the record, the log-on start
    // and the saved settings stay as they were. Autostart failures are only reported and do not
    // stop the save.
    if (!hotkeyFrame_->ApplyValues(record_, hotKey_, message_)) return false;
    record_.Dockable = chkDockable_->isChecked();
    record_.frmSearchAutoPaste = chkAutoPaste_->isChecked();
    ApplyAutostart();
    settingsStore_.SaveSettings();
    return true;
}

// The chosen entry is written before the old one is removed, so that a refused write (all
// users needs root) leaves the start at log-on as it was rather than switched off.
void frmSettings::ApplyAutostart() {
    // previous is found in the same order as in LoadValues. chosen stays empty for "Don't start",
    // so that choice only clears an existing entry. For example, going from current user to all
    // users writes the all-users entry first; if that is refused, the function returns with the
    // current-user entry untouched.
    std::optional<AutostartRoot> previous;
    if (IsAutostart(AutostartRoot::CurrentUser, executablePath_)) {
        previous = AutostartRoot::CurrentUser;
    } else if (IsAutostart(AutostartRoot::AllUsers, executablePath_)) {
        previous = AutostartRoot::AllUsers;
    }
    std::optional<AutostartRoot> chosen;
    if (optAutoStart_[1]->isChecked()) chosen = AutostartRoot::CurrentUser;
    if (optAutoStart_[2]->isChecked()) chosen = AutostartRoot::AllUsers;

    QString error;
    if (chosen && !SetAutostart(*chosen, executablePath_, &error)) {
        Report(error + (*chosen == AutostartRoot::AllUsers
                            ? QStringLiteral("\n\nStarting for all users needs administrator "
                                             "rights. The start at log-on was left as it was.")
                            : QStringLiteral("\n\nThe start at log-on was left as it was.")));
        return;
    }
    // Nothing is cleared when the chosen root equals the previous one, since SetAutostart has just
    // rewritten that same entry.
    if (previous && previous != chosen && !ClearAutostart(*previous, &error)) {
        Report(error + (*previous == AutostartRoot::AllUsers
                            ? QStringLiteral("\n\nRemoving the start for all users needs "
                                             "administrator rights.")
                            : QString()));
    }
}

void frmSettings::Report(const QString& text) {
    // The title is the product name plus " - Err", the same title HotkeyFrame uses for its
    // warnings.
    message_(QMessageBox::Warning, QString::fromLatin1(kProductName) + " - Err", text);
}

}  // namespace kv

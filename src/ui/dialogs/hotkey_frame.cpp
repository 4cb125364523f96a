/*
 * Holds the hotkey controls and moves their values between a SettingsRecord and the global hotkey
 * service. LoadValues fills the boxes from the record, and ApplyEnableRule greys the modifiers and
 * the key unless the hotkey is on. ApplyValues swaps the registered combination for the chosen one
 * before writing it to the record. Only StoreValues writes the record, and only once registration
 * succeeded or was not needed; saving to disk is left to the caller. Changed lets an owning dialog
 * react to any edit.
 */
#include "ui/dialogs/hotkey_frame.h"

#include "platform/global_hotkeys.h"
#include "platform/hotkey.h"
#include "platform/hotkey_bindings.h"
#include "platform/maker_addresses.h"
#include "settings/settings_record.h"
#include "ui/dialogs/desktop_shortcut.h"
#include "ui/dialogs/fill_key_list.h"
#include "ui/dialogs/twips_layout.h"
#include "ui/widgets/ui_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace kv {
namespace {

// The key code used when the record holds none; the header gives it as S.
constexpr int kKeyS = 83;

QCheckBox* NewCheckBox(const QString& caption, const QString& name, const QRect& place,
                       QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    // Fonts wider than the design's would cut off "Control"; the rows have room to the right.
    box->resize(std::max(place.width(), box->sizeHint().width()), place.height());
    return box;
}

}  // namespace

HotkeyFrame::HotkeyFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("Use hotkey to show search window"), parent) {
    setObjectName(QStringLiteral("fraHotkey"));
    const TwipsLayout twips(font());
    resize(twips.Size(3015, 1695));
    chkHotkey_ = NewCheckBox(QStringLiteral("&Enable HotKey"), QStringLiteral("chkHotkey"),
                             twips.Rect(120, 240, 2775, 285), this);
    chkControl_ = NewCheckBox(QStringLiteral("&Control"), QStringLiteral("chkControl"),
                              twips.Rect(240, 600, 855, 240), this);
    chkShift_ = NewCheckBox(QStringLiteral("&Shift"), QStringLiteral("chkShift"),
                            twips.Rect(240, 840, 855, 240), this);
    chkAlt_ = NewCheckBox(QStringLiteral("&Alt"), QStringLiteral("chkAlt"),
                          twips.Rect(240, 1080, 855, 240), this);
    chkWin_ = NewCheckBox(QStringLiteral("&Super"), QStringLiteral("chkWin"),
                          twips.Rect(240, 1320, 855, 240), this);
    lblPlus_ = new QLabel(QStringLiteral("+"), this);
    lblPlus_->setObjectName(QStringLiteral("lblInfo0"));
    lblPlus_->setGeometry(twips.Rect(1200, 960, 165, 225));
    cmbKey_ = new QComboBox(this);
    cmbKey_->setObjectName(QStringLiteral("cmbKey"));
    cmbKey_->setEditable(false);
    cmbKey_->setGeometry(twips.Rect(1440, 900, 1425, 315));
    FillKeyList(*cmbKey_);
    // clicked fires only on user clicks, so the enable rule follows the user. toggled and
    // currentIndexChanged also fire on changes made in code, so LoadValues emits Changed too.
    connect(chkHotkey_, &QCheckBox::clicked, this, &HotkeyFrame::ApplyEnableRule);
    for (QCheckBox* box : {chkHotkey_, chkControl_, chkShift_, chkAlt_, chkWin_}) {
        connect(box, &QCheckBox::toggled, this, &HotkeyFrame::Changed);
    }
    connect(cmbKey_, &QComboBox::currentIndexChanged, this, &HotkeyFrame::Changed);
}

void HotkeyFrame::LoadValues(SettingsRecord& record) {
    chkHotkey_->setChecked(record.HotkeyEnabled);
    chkAlt_->setChecked((record.HotkeyModifiers & GlobalHotkeys::kAlt) != 0);
    chkControl_->setChecked((record.HotkeyModifiers & GlobalHotkeys::kControl) != 0);
    chkShift_->setChecked((record.HotkeyModifiers & GlobalHotkeys::kShift) != 0);
    chkWin_->setChecked((record.HotkeyModifiers & GlobalHotkeys::kWin) != 0);
    // The fallback changes the record in memory and reaches disk only if the owner saves it. When
    // findData finds no entry, the list keeps the entry FillKeyList left current.
    if (record.HotkeyVirtualKey <= 0) record.HotkeyVirtualKey = kKeyS;
    const int found = cmbKey_->findData(record.HotkeyVirtualKey);
    if (found >= 0) cmbKey_->setCurrentIndex(found);
}

void HotkeyFrame::ApplyEnableRule() {
    const bool on = chkHotkey_->isChecked();
    // The casts give the initializer list a single element type. The plus label is greyed together
    // with the controls it joins.
    for (QWidget* widget : {static_cast<QWidget*>(chkAlt_), static_cast<QWidget*>(chkControl_),
                            static_cast<QWidget*>(chkShift_), static_cast<QWidget*>(chkWin_),
                            static_cast<QWidget*>(cmbKey_), static_cast<QWidget*>(lblPlus_)}) {
        widget->setEnabled(on);
    }
}

bool HotkeyFrame::HotkeyChecked() const {
    return chkHotkey_->isChecked();
}

// Each checked box ORs in its GlobalHotkeys bit, so Control and Alt give kControl | kAlt, and no
// checked box gives 0.
int HotkeyFrame::Modifiers() const {
    int modifiers = 0;
    if (chkAlt_->isChecked()) modifiers |= GlobalHotkeys::kAlt;
    if (chkControl_->isChecked()) modifiers |= GlobalHotkeys::kControl;
    if (chkShift_->isChecked()) modifiers |= GlobalHotkeys::kShift;
    if (chkWin_->isChecked()) modifiers |= GlobalHotkeys::kWin;
    return modifiers;
}

int HotkeyFrame::VirtualKey() const {
    // The key code comes from the item's data, not its row; an item without data gives 0.
    return cmbKey_->currentData().toInt();
}

bool HotkeyFrame::ApplyValues(SettingsRecord& record, HotKey& hotKey,
                              const DialogMessageSink& message) {
    // The desktop's own shortcut carries the combination there: nothing to register. A service
    // that refused before is asked again, as at the next start.
    if (hotKey.LeftToTheDesktop()) {
        StoreValues(record, message);
        return true;
    }
    // DeleteHotkey is called only when the record says the hotkey was on. wasHeld is true only if
    // that release succeeded, and it decides whether the old combination is registered again on
    // failure.
    const bool wasHeld = record.HotkeyEnabled && hotKey.DeleteHotkey(kSearchHotkeyId);
    const int modifiers = Modifiers();
    const int virtualKey = VirtualKey();
    // With the hotkey switched off nothing is added, so the old combination stays released and the
    // record takes the off state.
    if (HotkeyChecked() && !hotKey.AddHotkey(kSearchHotkeyId, modifiers, virtualKey)) {
        QString text = QStringLiteral("The hotkey is already taken. Please select a new hotkey.");
        // Only a combination that was held is taken back: asking a service that has just
        // refused would put another request before the user.
        if (wasHeld &&
            !hotKey.AddHotkey(kSearchHotkeyId, record.HotkeyModifiers, record.HotkeyVirtualKey)) {
            // Another program took the old combination while it was let go for the new one.
            const QString former = HotkeyText(record.HotkeyModifiers, record.HotkeyVirtualKey);
            qCWarning(lcUi) << "The former hotkey" << former << "could not be registered again";
            text += QStringLiteral(
                        "\n\nThe hotkey %1 is no longer held either, so no key opens "
                        "Korvalen until a new one is chosen.")
                        .arg(former);
        }
        // With an empty sink the warning is skipped but the result is still false.
        if (message)
            message(QMessageBox::Warning, QString::fromLatin1(kProductName) + " - Err", text);
        return false;
    }
    StoreValues(record, message);
    return true;
}

void HotkeyFrame::StoreValues(SettingsRecord& record, const DialogMessageSink& message) const {
    // The record takes all three values even when the hotkey is off, so the combination survives
    // until it is switched on again. FollowHotkeySettings then receives the updated record and the
    // sink.
    record.HotkeyEnabled = HotkeyChecked();
    record.HotkeyModifiers = Modifiers();
    record.HotkeyVirtualKey = VirtualKey();
    FollowHotkeySettings(record, message);
}

}  // namespace kv

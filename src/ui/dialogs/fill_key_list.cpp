/*
 * Fills a combo box with the hotkey key list, and each entry carries its virtual-key code as item
 * data.
 */
#include "ui/dialogs/fill_key_list.h"

#include "platform/hotkey_keys.h"

#include <QComboBox>

namespace kv {

void FillKeyList(QComboBox& box) {
    box.clear();
    for (const KeyListEntry& entry : HotkeyKeyList()) box.addItem(entry.text, entry.virtualKey);
    box.setCurrentIndex(0);
}

}  // namespace kv

#pragma once

class QComboBox;

namespace kv {

// Empties the box and lists the hotkey keys, each with its virtual-key code as item data;
// "[None]" ends up selected.
void FillKeyList(QComboBox& box);

}  // namespace kv

#pragma once

class QWidget;

namespace kv {

// The content of tutorial page `index` (0: tray icon and menu, 1: the search window, 2: adding
// a search) as a white panel; nullptr for any other index.
QWidget* MakeTutorialPage(int index);

}  // namespace kv

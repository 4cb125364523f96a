#pragma once

#include <QString>

// The pages that POST searches write for the browser. They hold the keywords in clear, so
// they live in a folder of this user's own and none of them outlives the program.
namespace kv {

// "Korvalen" in the user's runtime folder (mode 0700), made when missing; empty when no
// private folder can be had.
QString SearchPagesFolder();

// Removes every search page in SearchPagesFolder(): regular files whose names begin with "$KV" and
// end in ".html" that belong to this user. Anything else there is left alone. The application calls
// it once it holds the one-instance lock (pages of an earlier run that ended abruptly) and at exit
// (pages still waiting for their deletion). Returns how many pages were removed.
int RemoveSearchPages();

}  // namespace kv

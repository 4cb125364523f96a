#pragma once

#include <QList>

// The web engine's page processes, found in /proc. The capture program shows one page at a
// time, and every page process it started (the page's own, its cross-site frames', its
// workers') is a descendant of it, through the engine's own helper processes, whose command
// line names it a renderer.
namespace kv {

// The page processes among the descendants of `root`.
QList<qint64> PageProcesses(qint64 root);

// Ends the page processes of `root`'s tree at once (no handler of theirs runs), with `known`
// (the page's own, as the engine reports it) among them when it belongs to that tree. Returns
// the processes signalled.
QList<qint64> EndPageProcesses(qint64 root, qint64 known);

}  // namespace kv

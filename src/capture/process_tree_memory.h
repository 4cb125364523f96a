#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a process and every process it started cost in memory, read from /proc. The web engine
// runs its pages, its GPU work and its helpers in processes of their own, started by the
// capture program (renderers through the engine's zygote, so as grandchildren): the capture
// program's own figures tell little of what a page costs.
namespace kv {

// The process and its descendants, the process first. Empty when the process does not exist.
QList<qint64> ProcessTree(qint64 pid);

// The memory of one process, in bytes: its proportional set size (resident pages, a page
// shared with n processes counted 1/n, shared memory included) and its proportional swap.
// Summed over a tree, each page the tree's processes share is counted once, where a sum of
// resident sizes would count the engine's libraries and shared buffers in every process. Memory
// held in transparent huge pages counts whole, as the machine holds it.
[[nodiscard]] std::optional<qint64> ProcessMemory(qint64 pid, QString* error);

// The sum of ProcessMemory over ProcessTree(pid). A descendant that ends while it is read
// is left out; the process itself must be readable.
[[nodiscard]] std::optional<qint64> ProcessTreeMemory(qint64 pid, QString* error);

}  // namespace kv

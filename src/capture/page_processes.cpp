#include "capture/page_processes.h"

#include "capture/process_tree_memory.h"
#include "platform/capture_link/capture_log.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace kv {
namespace {

// The arguments a process was started with, each ended by a zero byte.
QList<QByteArray> Arguments(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().split('\0');
}

// The web engine's helper processes say what they are in a "--type=" argument; a browser this
// program started would not, nor would any other program.
QByteArray EngineType(qint64 pid) {
    for (const QByteArray& argument : Arguments(pid))
        if (argument.startsWith("--type=")) return argument.mid(7);
    return {};
}

qint64 ParentOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

}  // namespace

QList<qint64> PageProcesses(qint64 root) {
    const QList<qint64> tree = ProcessTree(root);
    QHash<qint64, QByteArray> types;
    for (qint64 pid : tree)
        if (pid != root) types.insert(pid, EngineType(pid));
    QList<qint64> pages;
    for (qint64 pid : tree) {
        if (pid == root || types.value(pid) != "renderer") continue;
        // Only through the engine's own processes (its zygote): the pages of a browser this
        // program started (as a test does) are that browser's.
        bool engines = true;
        for (qint64 up = ParentOf(pid); up != root && engines; up = ParentOf(up))
            engines = up > 0 && !types.value(up).isEmpty();
        if (engines) pages.append(pid);
    }
    return pages;
}

QList<qint64> EndPageProcesses(qint64 root, qint64 known) {
    QList<qint64> pages = PageProcesses(root);
    if (known > 0 && !pages.contains(known) && ProcessTree(root).contains(known))
        pages.append(known);
    QList<qint64> ended;
    for (qint64 pid : pages) {
        if (::kill(pid_t(pid), SIGKILL) == 0) {
            ended.append(pid);
        } else if (errno != ESRCH) {
            qCWarning(lcCapture) << "cannot end the page process" << pid << std::strerror(errno);
        }
    }
    return ended;
}

}  // namespace kv

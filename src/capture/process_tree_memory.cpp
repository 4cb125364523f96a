#include "capture/process_tree_memory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace kv {
namespace {

QString ProcFolder(qint64 pid) {
    return QStringLiteral("/proc/%1").arg(pid);
}

// A file of /proc: its size reads as 0, so it is read to its end.
std::optional<QByteArray> ReadProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The children of each of the process's threads: a child belongs to the thread that started
// it, and the engine starts its processes from a thread of its own.
std::optional<QList<qint64>> ChildrenFromTasks(qint64 pid) {
    const QDir tasks(ProcFolder(pid) + QStringLiteral("/task"));
    const QStringList tids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tids.isEmpty()) return QList<qint64>{};
    QList<qint64> children;
    bool anyRead = false;
    for (const QString& tid : tids) {
        const auto text = ReadProcFile(tasks.filePath(tid) + QStringLiteral("/children"));
        if (!text) continue;
        anyRead = true;
        for (const QByteArray& word : text->simplified().split(' ')) {
            bool number = false;
            const qint64 child = word.toLongLong(&number);
            if (number) children.append(child);
        }
    }
    // Kernels built without the children files: the caller scans every process instead.
    if (!anyRead && !QFile::exists(tasks.filePath(tids.first()) + QStringLiteral("/children")))
        return std::nullopt;
    return children;
}

// Every process's parent, from /proc/<pid>/stat.
QHash<qint64, QList<qint64>> ChildrenOfEveryProcess() {
    QHash<qint64, QList<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const auto text = ReadProcFile(ProcFolder(pid) + QStringLiteral("/stat"));
        if (!text) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = text->mid(text->lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children[fields.at(1).toLongLong()].append(pid);
    }
    return children;
}

// The value in kB of a "Name:   123 kB" line; nullopt when the line is missing.
std::optional<qint64> FieldKb(const QByteArray& text, const QByteArray& name) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name) || line.size() <= name.size() || line.at(name.size()) != ':')
            continue;
        const QList<QByteArray> words = line.mid(name.size() + 1).simplified().split(' ');
        bool number = false;
        const qint64 kb = words.first().toLongLong(&number);
        if (number) return kb;
    }
    return std::nullopt;
}

}  // namespace

QList<qint64> ProcessTree(qint64 pid) {
    if (pid <= 0 || !QFile::exists(ProcFolder(pid))) return {};
    QList<qint64> tree{pid};
    QSet<qint64> seen{pid};
    std::optional<QHash<qint64, QList<qint64>>> everyProcess;
    for (qsizetype i = 0; i < tree.size(); ++i) {
        std::optional<QList<qint64>> children = ChildrenFromTasks(tree.at(i));
        if (!children) {
            if (!everyProcess) everyProcess = ChildrenOfEveryProcess();
            children = everyProcess->value(tree.at(i));
        }
        for (qint64 child : *children)
            if (!seen.contains(child)) {
                seen.insert(child);
                tree.append(child);
            }
    }
    return tree;
}

std::optional<qint64> ProcessMemory(qint64 pid, QString* error) {
    const QString folder = ProcFolder(pid);
    if (const auto rollup = ReadProcFile(folder + QStringLiteral("/smaps_rollup"))) {
        const auto pss = FieldKb(*rollup, "Pss");
        if (pss) return (*pss + FieldKb(*rollup, "SwapPss").value_or(0)) * 1024;
    }
    // Kernels before 4.14 have no roll-up: the resident size counts shared pages whole.
    if (const auto status = ReadProcFile(folder + QStringLiteral("/status"))) {
        const auto rss = FieldKb(*status, "VmRSS");
        if (rss) return (*rss + FieldKb(*status, "VmSwap").value_or(0)) * 1024;
    }
    if (error) *error = QStringLiteral("cannot read the memory of process %1").arg(pid);
    return std::nullopt;
}

std::optional<qint64> ProcessTreeMemory(qint64 pid, QString* error) {
    const QList<qint64> tree = ProcessTree(pid);
    if (tree.isEmpty()) {
        if (error) *error = QStringLiteral("there is no process %1").arg(pid);
        return std::nullopt;
    }
    const std::optional<qint64> own = ProcessMemory(pid, error);
    if (!own) return std::nullopt;
    qint64 total = *own;
    for (qsizetype i = 1; i < tree.size(); ++i)
        total += ProcessMemory(tree.at(i), nullptr).value_or(0);
    return total;
}

}  // namespace kv

/*
 * Locates the private folder for POST search pages and sweeps leftover pages out of it. A file is
 * removed only when its name matches the page pattern, it is a regular file and it belongs to the
 * effective user.
 */
#include "search/search_pages.h"

#include "platform/paths.h"
#include "platform/private_folder.h"
#include "search/search_log.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv {
namespace {

bool IsSearchPageName(const QString& name) {
    return name.startsWith(QLatin1String("$KV")) && name.endsWith(QLatin1String(".html"));
}

}  // namespace

QString SearchPagesFolder() {
    return PrivateFolder(RuntimeFolder(), QStringLiteral("Korvalen"));
}

int RemoveSearchPages() {
    const QString folder = SearchPagesFolder();
    // With no private folder to be had there is nothing to remove, and the count is 0.
    if (folder.isEmpty()) return 0;
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!IsSearchPageName(name)) continue;
        // Encoded to the local file-name bytes that lstat and unlink take.
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info {};
        // Not following links: only files we wrote ourselves are ours to remove.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        if (::unlink(path.constData()) == 0) {
            ++removed;
        } else {
            // A failed removal is logged and not counted, and the loop goes on with the remaining
            // names.
            qCWarning(lcSearch, "Cannot remove the search page %s: %s", path.constData(),
                      std::strerror(errno));
        }
    }
    return removed;
}

}  // namespace kv

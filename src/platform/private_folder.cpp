/*
 * Checks and makes folders that belong to this user alone. IsOwnFolder only inspects a path, while
 * PrivateFolder creates the folder, checks it through an open descriptor and narrows its mode.
 */
#include "platform/private_folder.h"

#include "platform/platform_log.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv {

bool IsOwnFolder(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    // 022 masks group and other write: a mode of 0755 passes, 0775 fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

QString PrivateFolder(const QString& parent, const QString& name) {
    if (parent.isEmpty()) return {};
    const QString path = QDir(parent).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    // On EEXIST the existing entry goes on to the checks below, whatever it is.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcPlatform, "Cannot create the folder %s: %s", native.constData(),
                  std::strerror(errno));
        return {};
    }
    // Opened without following links, so that the folder checked is the folder narrowed and
    // used: in a shared temporary folder another user could have put anything at this name.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_DIRECTORY and O_NOFOLLOW make open fail on a plain file or a link, so such an entry stops
    // here.
    if (fd < 0) {
        qCWarning(lcPlatform, "Cannot use %s as a private folder: %s", native.constData(),
                  std::strerror(errno));
        return {};
    }
    struct stat info {};
    QString result;
    if (::fstat(fd, &info) != 0) {
        qCWarning(lcPlatform, "Cannot check the folder %s: %s", native.constData(),
                  std::strerror(errno));
    } else if (info.st_uid != ::geteuid()) {
        qCWarning(lcPlatform, "Not using the folder %s: it belongs to user %u, not to us",
                  native.constData(), static_cast<unsigned>(info.st_uid));
    } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        qCWarning(lcPlatform, "Cannot make the folder %s private: %s", native.constData(),
                  std::strerror(errno));
    } else {
        result = path;
    }
    ::close(fd);
    return result;
}

}  // namespace kv

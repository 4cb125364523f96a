/*
 * Turns each engine row into an OpenSearch description file in one folder. Each row is first
 * converted with FromEngineFields; a row that fails is reported and skipped. Every other row gets
 * a file name from SafeFileName, made unused with FreePath, and is written whole by WriteNewFile.
 * The outcome lists the written paths and one line per engine left out, so one bad engine or
 * unwritable file does not stop the ones after it.
 */
#include "exchange/opensearch_export.h"

#include "exchange/exchange_log.h"
#include "exchange/foreign_engine.h"
#include "exchange/opensearch_writer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kv {
namespace {

// Cap on the characters kept from an engine's name, counted before ".xml" and any " (n)" suffix
// are added.
constexpr qsizetype kMaxFileNameLength = 100;

// A path in `folder` that no file has yet: "name.xml", then "name (2).xml", ...
QString FreePath(const QDir& folder, const QString& name) {
    QString path = folder.filePath(name + QStringLiteral(".xml"));
    // Numbering starts at 2, so the first duplicate reads as the second copy: with "Web.xml" and
    // "Web (2).xml" taken, the loop returns "Web (3).xml".
    for (int number = 2; QFile::exists(path); ++number)
        path = folder.filePath(QStringLiteral("%1 (%2).xml").arg(name).arg(number));
    return path;
}

// Written beside the final name and moved there whole; a file that appeared there meanwhile is
// not replaced.
[[nodiscard]] bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // A short write counts as a failure, as do open and commit errors. An uncommitted QSaveFile
    // discards its temporary file, so nothing partial is left at `path`.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString SafeFileName(const QString& name) {
    QString safe;
    // Trimming first keeps outer spaces out of the name. Every character outside the kept set
    // becomes one "_", so "a/b:c" gives "a_b_c".
    for (const QChar c : name.trimmed()) {
        const bool kept = c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' ||
                          c == u'.' || c == u'(' || c == u')';
        safe += kept ? c : QLatin1Char('_');
    }
    // Cutting to 100 can expose a trailing space again, hence the second trim. Leading dots are
    // stripped, and a name left empty, such as "..." or "   ", becomes "search".
    safe = safe.left(kMaxFileNameLength).trimmed();
    while (safe.startsWith(QLatin1Char('.'))) safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("search") : safe;
}

OpenSearchExport ExportOpenSearchFiles(const std::vector<EngineFields>& engines,
                                       const QString& folder) {
    OpenSearchExport outcome;
    const QDir dir(folder);
    for (const EngineFields& fields : engines) {
        QString error;
        // `error` is reused: it is filled here, and for a written engine WriteNewFile overwrites
        // it below.
        const std::optional<ForeignEngine> engine = FromEngineFields(fields, &error);
        if (!engine) {
            outcome.errors.append(QStringLiteral("%1: %2").arg(fields.name, error));
            continue;
        }
        const QString path = FreePath(dir, SafeFileName(fields.name));
        if (!WriteNewFile(path, WriteOpenSearchDescription(*engine), &error)) {
            qCWarning(lcExchange) << "Cannot write" << path << ":" << error;
            // The user's line shows the path with native separators; the log keeps it as Qt holds
            // it.
            outcome.errors.append(QStringLiteral("%1: the file %2 cannot be written (%3).")
                                      .arg(fields.name, QDir::toNativeSeparators(path), error));
            continue;
        }
        outcome.written.append(path);
    }
    return outcome;
}

}  // namespace kv

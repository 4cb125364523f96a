// The search manager's File menu items that take engines out of the store and bring them back:
// OpenSearch export, backup and restore.
#include "exchange/engine_backup.h"
#include "exchange/opensearch_export.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/manager/frm_engines.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace kv {
namespace {

// Two filters separated by ";;", as Qt's file dialogs take them; both backup questions use this
// string, so writing and reading offer the same choice.
const QString kBackupFilter = QStringLiteral("Korvalen search backups (*.json);;All files (*)");

// The default path chooser: each question opens its own dialog, and a cancelled dialog returns an
// empty string, which every caller takes as "do nothing".
QString AskForPath(QWidget* parent, frmEngines::PathQuestion question) {
    switch (question) {
        case frmEngines::PathQuestion::ExportFolder:
            return QFileDialog::getExistingDirectory(parent, QStringLiteral("Export Searches"),
                                                     QDir::homePath());
        case frmEngines::PathQuestion::BackupToWrite:
            return QFileDialog::getSaveFileName(
                parent, QStringLiteral("Back up all searches"),
                QDir::home().filePath(QStringLiteral("Korvalen searches.json")), kBackupFilter);
        case frmEngines::PathQuestion::BackupToRead:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Restore from backup"),
                                                QDir::homePath(), kBackupFilter);
    }
    // Reached only for a value outside the enum; the empty answer cancels like a closed dialog.
    return {};
}

}  // namespace

// Adds the three exchange items to the File menu, each running its member function when triggered.
// The default chooser is installed only when none is set yet, so a chooser given through
// SetPathChooser before the menu is built is kept.
void frmEngines::BuildExchangeItems(QMenu* file) {
    const auto addItem = [this, file](const char* name, const QString& caption,
                                      void (frmEngines::*run)()) {
        QAction* action = file->addAction(caption);
        // The object name lets the item be found by name with Qt's findChild.
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, run);
    };
    if (!choosePath_)
        choosePath_ = [this](PathQuestion question) { return AskForPath(this, question); };
    addItem("mnuFileExport", QStringLiteral("&Export Searches..."), &frmEngines::ExportSearches);
    addItem("mnuFileBackUp", QStringLiteral("&Back up all searches..."),
            &frmEngines::BackUpSearches);
    addItem("mnuFileRestore", QStringLiteral("&Restore from backup..."),
            &frmEngines::RestoreSearches);
    // Parts these items from whatever the File menu gets after them.
    file->addSeparator();
}

void frmEngines::SetPathChooser(std::function<QString(PathQuestion)> choose) {
    choosePath_ = std::move(choose);
}

// Exports the selected engine, or every engine when nothing is selected. An empty list has two
// causes: a read that failed, told with the catalogue's LastError, or a list that is really empty.
// For example, when the selected ID 7 cannot be read, nothing is exported and the warning carries
// the catalogue's error text.
void frmEngines::ExportSearches() {
    EngineCatalogue& catalogue = store_.Catalogue();
    std::vector<EngineFields> engines;
    if (const int id = SelectedId(); id != 0) {
        if (std::optional<EngineRecord> engine = catalogue.Engine(id))
            engines.push_back(engine->fields);
    } else if (const auto all = ReadAllEngines(catalogue)) {
        for (const EngineRecord& engine : *all) engines.push_back(engine.fields);
    }
    if (engines.empty()) {
        if (warning_)
            warning_(QStringLiteral("There are no searches to export: %1")
                         .arg(catalogue.LastError().IsSet()
                                  ? catalogue.LastError().description
                                  : QStringLiteral("the list is empty.")));
        return;
    }
    // A missing chooser counts as a cancel, so the export stops here.
    const QString folder = choosePath_ ? choosePath_(PathQuestion::ExportFolder) : QString();
    if (folder.isEmpty()) return;
    const OpenSearchExport exported = ExportOpenSearchFiles(engines, folder);
    const QString where = QDir::toNativeSeparators(folder);
    // A partial export still reports what was written: with 5 engines and 3 files written, the
    // text reads "3 of 5 searches were exported to ..." and then lists the errors, one per line.
    if (!exported.errors.isEmpty()) {
        if (warning_)
            warning_(QStringLiteral("%1 of %2 searches were exported to %3. These were not:\n%4")
                         .arg(exported.written.size())
                         .arg(engines.size())
                         .arg(where, exported.errors.join(QLatin1Char('\n'))));
    } else if (information_) {
        // One file per search: the user picks them all in the import dialog of the other
        // machine, or in another program.
        information_(exported.written.size() == 1
                         ? QStringLiteral("1 search was exported to %1 as %2.")
                               .arg(where, QFileInfo(exported.written[0]).fileName())
                         : QStringLiteral("%1 searches were exported to %2, one OpenSearch "
                                          "file each.")
                               .arg(exported.written.size())
                               .arg(where));
    }
}

// Backs up the whole catalogue, whatever is selected. A backup that works is not announced; only a
// failure shows a warning.
void frmEngines::BackUpSearches() {
    const QString path = choosePath_ ? choosePath_(PathQuestion::BackupToWrite) : QString();
    if (path.isEmpty()) return;
    if (QString error; !WriteEngineBackupFile(store_.Catalogue(), path, &error) && warning_)
        warning_(QStringLiteral("The searches were not backed up. %1").arg(error));
}

// Runs its steps in order: refuse while an engine is being edited, ask for the file, read it,
// confirm with both counts, then replace. Reading the file before asking means a broken backup
// fails before any question, and the question can give the backup's own count.
void frmEngines::RestoreSearches() {
    // The engine open in the capture browser would lose its row under it.
    if (editedEngineId_ && editedEngineId_() != 0) {
        if (warning_)
            warning_(
                QStringLiteral("Cannot restore searches while one is being edited.\r\n"
                               "Please close the edit window first."));
        return;
    }
    const QString path = choosePath_ ? choosePath_(PathQuestion::BackupToRead) : QString();
    if (path.isEmpty()) return;
    QString error;
    const auto backup = ReadEngineBackupFile(path, &error);
    if (!backup) {
        if (warning_) warning_(QStringLiteral("Nothing was restored. %1").arg(error));
        return;
    }
    const QString question =
        QStringLiteral("Replace all %1 searches with the %2 searches of the backup?")
            .arg(store_.Catalogue().Count())
            .arg(backup->size());
    // Without a confirm callback nothing is restored, as if the user had said No.
    if (!confirm_ || !confirm_(question)) return;
    // A failed restore reports the same way as a file that could not be read.
    if (!RestoreEngineBackup(store_.Catalogue(), *backup, &error)) {
        if (warning_) warning_(QStringLiteral("Nothing was restored. %1").arg(error));
        return;
    }
    // Every engine has a new ID: the model and the engine icon list are read afresh, and the
    // search box chooses the engine with the lowest Order.
    lists_.ReloadAll();
    // Run after the reload so the buttons match the list as it is read anew.
    RefreshButtons();
}

}  // namespace kv

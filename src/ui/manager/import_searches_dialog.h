#pragma once

#include "exchange/browser_profiles.h"
#include "exchange/import_source.h"
#include "ui/manager/import_plan.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QSet>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class EngineIconQueue;
class EngineLists;
class EngineStore;

// Lists the engines found in other browsers and in files the user adds, grouped by source, each
// with a check box. Engines the store already has (the same request, see ImportPlan) are shown
// unticked, and so are engines whose name another search has: ticking one of those gives it a
// free name ("Name (2)"). Engines that cannot be imported are greyed with the reason, a source
// that could not be read shows its error. OK adds the ticked ones after the last engine, all in
// one write.
//
// The browsers' files are read in a worker, so that large profiles do not freeze the window:
// each source is listed as it arrives, and OK waits until all are read. Icons named only by web
// address are fetched in the background meanwhile; an engine whose icon has not arrived by OK
// is stored without it.
class ImportSearchesDialog : public QDialog {
    Q_OBJECT

public:
    // Runs in a worker thread, away from the widgets, and hands on each source it reads.
    using SourceReader = std::function<void(const ImportSourceSink&)>;

    ImportSearchesDialog(EngineStore& store, EngineLists& lists, SourceReader readSources,
                         QWidget* parent = nullptr);
    ~ImportSearchesDialog() override;

    // Asks for the OpenSearch descriptions "Add files..." reads; none cancels. A file dialog that
    // takes many unless replaced.
    void SetFileChooser(std::function<QStringList()> chooser) { chooseFiles_ = std::move(chooser); }
    // Shows a warning. A message box unless replaced.
    void SetWarning(std::function<void(const QString&)> warning) { warning_ = std::move(warning); }

    void AddSource(const ImportSource& source);
    // Adds the OpenSearch descriptions the user chooses as one source; a file that cannot be
    // read is listed in it, greyed, with the reason.
    void AddFiles();
    // Stores the ticked engines and closes; on a refused write warns and stays open. Nothing
    // while the browsers are still being read.
    void accept() override;
    // Closing stops the reading and the icon downloads; what they bring later is dropped.
    void done(int result) override;

    QTreeWidget* Tree() const { return tree_; }
    bool IsReading() const { return pending_ != nullptr; }

private:
    struct Candidate {
        ForeignEngine engine;
        QTreeWidgetItem* item;
        ImportPlan::Check check;
    };

    QTreeWidgetItem* AddGroup(const QString& title);
    // One engine as it would be stored, and whether it may be ticked.
    void AddEngine(QTreeWidgetItem* group, const ForeignEngine& engine);
    // A greyed row: what cannot be imported, and why.
    void AddRefused(QTreeWidgetItem* group, const QString& name, const QString& address,
                    const QString& reason);
    // Ticking an engine whose name is taken shows the name it will get; unticking gives its
    // own back.
    void CheckChanged(QTreeWidgetItem* item, int column);
    // The names of the ticked rows but `except`, as ImportPlan::NameKey gives them.
    QSet<QString> TickedNames(const QTreeWidgetItem* except) const;
    void ReadingFinished();
    void StopBackgroundWork();
    void IconArrived(int candidate, const QByteArray& bytes);

    EngineStore& store_;
    EngineLists& lists_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* addFile_ = nullptr;
    QPushButton* ok_ = nullptr;
    // The "Looking for searches..." line while the browsers are read.
    QTreeWidgetItem* pending_ = nullptr;
    // The line that says no browser had searches, until files are added.
    QTreeWidgetItem* noneFound_ = nullptr;
    int browserSources_ = 0;
    QFutureWatcher<ImportSource>* reading_ = nullptr;
    EngineIconQueue* icons_ = nullptr;
    std::function<QStringList()> chooseFiles_;
    std::function<void(const QString&)> warning_;
    // The rows that may be imported, in the order listed; each item keeps its index here.
    std::vector<Candidate> candidates_;
    // The engines stored; and those with the ones listed as new.
    ImportPlan stored_;
    ImportPlan plan_;
};

}  // namespace kv

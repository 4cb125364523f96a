#pragma once

#include "exchange/import_source.h"
#include "store/engine_catalogue.h"

#include <QDialog>
#include <QSet>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class EngineLists;
class EngineStore;

// Lists the engines found in other browsers and in files the user adds, grouped by source, each
// with a check box. Engines the store already has are shown unticked, engines that cannot be
// imported greyed with the reason, a source that could not be read with its problem. OK adds the
// ticked ones after the last engine, all in one write.
class ImportSearchesDialog : public QDialog {
    Q_OBJECT

public:
    ImportSearchesDialog(EngineStore& store, EngineLists& lists,
                         const std::vector<ImportSource>& sources, QWidget* parent = nullptr);

    // Asks for the OpenSearch description "Add file..." reads; an empty path cancels. A file dialog
    // unless replaced.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
    // Shows a warning. A message box unless replaced.
    void SetWarning(std::function<void(const QString&)> warning) { warning_ = std::move(warning); }

    void AddSource(const ImportSource& source);
    // Adds the OpenSearch description the user chooses as a source of its own.
    void AddFile();
    // Stores the ticked engines and closes; on a refused write warns and stays open.
    void accept() override;

    QTreeWidget* Tree() const { return tree_; }

private:
    // One engine as it would be stored, and whether it may be ticked.
    void AddEngine(QTreeWidgetItem* group, const ForeignEngine& engine);

    EngineStore& store_;
    EngineLists& lists_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* addFile_ = nullptr;
    std::function<QString()> chooseFile_;
    std::function<void(const QString&)> warning_;
    // The rows that may be imported, in the order listed; each item keeps its index here.
    std::vector<EngineFields> candidates_;
    // The templates of the engines stored or already listed as importable.
    QSet<QString> knownTemplates_;
};

}  // namespace kv

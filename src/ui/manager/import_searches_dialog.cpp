#include "ui/manager/import_searches_dialog.h"

#include "exchange/exchange_log.h"
#include "exchange/foreign_engine.h"
#include "exchange/opensearch_description.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/table_schema.h"
#include "ui/widgets/message_box.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

enum Column { kNameColumn, kAddressColumn, kNoteColumn };
// The item's index into the candidates; absent on items that cannot be imported.
constexpr int kCandidateRole = Qt::UserRole + 1;

}  // namespace

ImportSearchesDialog::ImportSearchesDialog(EngineStore& store, EngineLists& lists,
                                           const std::vector<ImportSource>& sources,
                                           QWidget* parent)
    : QDialog(parent), store_(store), lists_(lists) {
    setObjectName(QStringLiteral("ImportSearchesDialog"));
    setWindowTitle(QStringLiteral("Import Searches"));
    resize(640, 420);

    for (const ListedEngine& listed : store_.Catalogue().EnginesByOrder())
        if (const auto engine = store_.Catalogue().Engine(listed.id))
            knownTemplates_.insert(engine->fields.data1);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Tick the searches to add after your own. Searches you already have are "
                       "not ticked."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvwEngines"));
    tree_->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Note")});
    tree_->setIconSize(QSize(16, 16));
    tree_->setRootIsDecorated(true);
    tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
    tree_->setColumnWidth(kNameColumn, 200);
    tree_->setColumnWidth(kAddressColumn, 260);
    layout->addWidget(tree_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    addFile_ = buttons->addButton(QStringLiteral("Add file..."), QDialogButtonBox::ActionRole);
    addFile_->setObjectName(QStringLiteral("cmdAddFile"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportSearchesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportSearchesDialog::reject);
    connect(addFile_, &QPushButton::clicked, this, &ImportSearchesDialog::AddFile);

    chooseFile_ = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Add OpenSearch File"), QString(),
            QStringLiteral("OpenSearch descriptions (*.xml *.osdx);;All files (*)"));
    };
    warning_ = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Korvalen"), text);
    };

    for (const ImportSource& source : sources) AddSource(source);
    if (sources.empty()) {
        auto* none =
            new QTreeWidgetItem(tree_, {QStringLiteral("No browser with searches was found.")});
        none->setFlags(Qt::ItemIsEnabled);
    }
}

void ImportSearchesDialog::AddSource(const ImportSource& source) {
    auto* group = new QTreeWidgetItem(tree_, {source.title});
    group->setFlags(Qt::ItemIsEnabled);
    QFont bold = group->font(kNameColumn);
    bold.setBold(true);
    group->setFont(kNameColumn, bold);
    group->setFirstColumnSpanned(true);
    if (!source.problem.isEmpty()) {
        auto* problem = new QTreeWidgetItem(group, {source.problem});
        problem->setFlags(Qt::ItemIsEnabled);
        problem->setFirstColumnSpanned(true);
        problem->setForeground(kNameColumn, QColor(Qt::darkRed));
    } else if (source.engines.empty()) {
        auto* none = new QTreeWidgetItem(group, {QStringLiteral("It holds no searches.")});
        none->setFlags(Qt::ItemIsEnabled);
        none->setFirstColumnSpanned(true);
    }
    for (const ForeignEngine& engine : source.engines) AddEngine(group, engine);
    group->setExpanded(true);
}

void ImportSearchesDialog::AddEngine(QTreeWidgetItem* group, const ForeignEngine& engine) {
    auto* item = new QTreeWidgetItem(group, {engine.name, engine.address});
    item->setToolTip(kAddressColumn, engine.address);
    QString problem = ForeignEngineProblem(engine);
    if (problem.isEmpty())
        problem = CheckFieldValue(DefinitionsTable(), QStringLiteral("Name"), engine.name.trimmed())
                      .description;
    if (!problem.isEmpty()) {
        // Greyed, with the reason.
        item->setFlags(Qt::NoItemFlags);
        item->setText(kNoteColumn, problem);
        item->setToolTip(kNoteColumn, problem);
        return;
    }
    const EngineFields fields = ToEngineFields(engine, QString());
    const QImage icon = fields.icon.isEmpty() ? QImage() : BlobToPicture(fields.icon);
    if (!icon.isNull()) item->setIcon(kNameColumn, QPixmap::fromImage(icon));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setData(kNameColumn, kCandidateRole, static_cast<int>(candidates_.size()));
    const bool known = knownTemplates_.contains(fields.data1);
    item->setCheckState(kNameColumn, known ? Qt::Unchecked : Qt::Checked);
    if (known) item->setText(kNoteColumn, QStringLiteral("You already have this search."));
    knownTemplates_.insert(fields.data1);
    candidates_.push_back(fields);
}

void ImportSearchesDialog::AddFile() {
    const QString path = chooseFile_();
    if (path.isEmpty()) return;
    // An icon the description only names by address is not fetched here.
    const OpenSearchDescription description = ReadOpenSearchDescriptionFile(path);
    ImportSource source{
        .title = QStringLiteral("OpenSearch file %1").arg(QFileInfo(path).fileName()),
        .problem = description.problem};
    if (description.problem.isEmpty())
        source.engines.push_back(description.engine);
    else
        qCWarning(lcExchange) << "Cannot import" << path << ":" << description.problem;
    AddSource(source);
}

void ImportSearchesDialog::accept() {
    std::vector<EngineFields> ticked;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            const QVariant index = item->data(kNameColumn, kCandidateRole);
            if (index.isValid() && item->checkState(kNameColumn) == Qt::Checked)
                ticked.push_back(candidates_[index.toUInt()]);
        }
    }
    if (!ticked.empty() && lists_.AddEngineRecordsWithNextOrders(ticked).empty()) {
        // The store logged and reported the failure; nothing was added.
        warning_(QStringLiteral("The searches could not be added; none of them was stored.\n\n%1")
                     .arg(store_.Catalogue().LastError().description));
        return;
    }
    QDialog::accept();
}

}  // namespace kv

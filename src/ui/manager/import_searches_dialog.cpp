#include "ui/manager/import_searches_dialog.h"

#include "exchange/engine_icon_queue.h"
#include "exchange/exchange_log.h"
#include "exchange/foreign_engine.h"
#include "exchange/opensearch_description.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/table_schema.h"
#include "ui/widgets/default_engine_picture.h"
#include "ui/widgets/message_box.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPromise>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kv {
namespace {

enum Column { kNameColumn, kAddressColumn, kNoteColumn };
// The item's index into the candidates; absent on items that cannot be imported.
constexpr int kCandidateRole = Qt::UserRole + 1;

void ShowIcon(QTreeWidgetItem* item, const QString& iconBlob) {
    const QImage icon = iconBlob.isEmpty() ? QImage() : BlobToPicture(iconBlob);
    item->setIcon(kNameColumn, QPixmap::fromImage(icon.isNull() ? DefaultEnginePicture() : icon));
}

}  // namespace

ImportSearchesDialog::ImportSearchesDialog(EngineStore& store, EngineLists& lists,
                                           SourceReader readSources, QWidget* parent)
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
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setEnabled(false);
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

    icons_ = new EngineIconQueue(this);
    connect(icons_, &EngineIconQueue::IconArrived, this, &ImportSearchesDialog::IconArrived);

    pending_ = new QTreeWidgetItem(tree_, {QStringLiteral("Looking for searches...")});
    pending_->setFlags(Qt::ItemIsEnabled);
    pending_->setFirstColumnSpanned(true);
    reading_ = new QFutureWatcher<ImportSource>(this);
    connect(reading_, &QFutureWatcherBase::resultReadyAt, this, [this](int index) {
        ++browserSources_;
        AddSource(reading_->resultAt(index));
    });
    connect(reading_, &QFutureWatcherBase::finished, this, &ImportSearchesDialog::ReadingFinished);
    // The worker holds nothing of the dialog: when the dialog goes first, the sources it still
    // reads are dropped with the future.
    reading_->setFuture(
        QtConcurrent::run([read = std::move(readSources)](QPromise<ImportSource>& promise) {
            read([&promise](ImportSource source) {
                if (promise.isCanceled()) return false;
                promise.addResult(std::move(source));
                return true;
            });
        }));
}

ImportSearchesDialog::~ImportSearchesDialog() {
    StopBackgroundWork();
}

void ImportSearchesDialog::ReadingFinished() {
    delete std::exchange(pending_, nullptr);
    if (browserSources_ == 0) {
        auto* none = new QTreeWidgetItem({QStringLiteral("No browser with searches was found.")});
        none->setFlags(Qt::ItemIsEnabled);
        tree_->insertTopLevelItem(0, none);
        none->setFirstColumnSpanned(true);
    }
    ok_->setEnabled(true);
}

void ImportSearchesDialog::StopBackgroundWork() {
    reading_->disconnect(this);
    reading_->future().cancel();
    icons_->CancelAll();
}

void ImportSearchesDialog::done(int result) {
    StopBackgroundWork();
    QDialog::done(result);
}

void ImportSearchesDialog::AddSource(const ImportSource& source) {
    auto* group = new QTreeWidgetItem({source.title});
    // Above the line that says the browsers are still being read.
    tree_->insertTopLevelItem(
        pending_ ? tree_->indexOfTopLevelItem(pending_) : tree_->topLevelItemCount(), group);
    group->setFlags(Qt::ItemIsEnabled);
    QFont bold = group->font(kNameColumn);
    bold.setBold(true);
    group->setFont(kNameColumn, bold);
    group->setFirstColumnSpanned(true);
    if (!source.error.isEmpty()) {
        auto* error = new QTreeWidgetItem(group, {source.error});
        error->setFlags(Qt::ItemIsEnabled);
        error->setFirstColumnSpanned(true);
        error->setForeground(kNameColumn, QColor(Qt::darkRed));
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
    QString error = ForeignEngineError(engine);
    if (error.isEmpty())
        error = CheckFieldValue(DefinitionsTable(), QStringLiteral("Name"), engine.name.trimmed())
                    .description;
    if (!error.isEmpty()) {
        // Greyed, with the reason.
        item->setFlags(Qt::NoItemFlags);
        item->setText(kNoteColumn, error);
        item->setToolTip(kNoteColumn, error);
        return;
    }
    const EngineFields fields = ToEngineFields(engine, QString());
    ShowIcon(item, fields.icon);
    const int index = static_cast<int>(candidates_.size());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setData(kNameColumn, kCandidateRole, index);
    const bool known = knownTemplates_.contains(fields.data1);
    item->setCheckState(kNameColumn, known ? Qt::Unchecked : Qt::Checked);
    if (known) item->setText(kNoteColumn, QStringLiteral("You already have this search."));
    knownTemplates_.insert(fields.data1);
    candidates_.push_back({engine, item});
    if (engine.iconFile.isEmpty() && !engine.iconAddress.isEmpty())
        icons_->Fetch(index, engine.iconAddress);
}

void ImportSearchesDialog::IconArrived(int candidate, const QByteArray& bytes) {
    Candidate& arrived = candidates_[static_cast<size_t>(candidate)];
    ForeignEngine withIcon = arrived.engine;
    withIcon.iconFile = bytes;
    const QString icon = ToEngineFields(withIcon, QString()).icon;
    if (icon.isEmpty()) {
        qCWarning(lcExchange) << "Icon of" << withIcon.name << "from"
                              << withIcon.iconAddress.toDisplayString() << "is not a picture";
        return;
    }
    arrived.engine.iconFile = bytes;
    ShowIcon(arrived.item, icon);
}

void ImportSearchesDialog::AddFile() {
    const QString path = chooseFile_();
    if (path.isEmpty()) return;
    ImportSource source{.title =
                            QStringLiteral("OpenSearch file %1").arg(QFileInfo(path).fileName())};
    if (const auto engine = ReadOpenSearchDescriptionFile(path, &source.error))
        source.engines.push_back(*engine);
    else
        qCWarning(lcExchange) << "Cannot import" << path << ":" << source.error;
    AddSource(source);
}

void ImportSearchesDialog::accept() {
    if (IsReading()) return;
    std::vector<EngineFields> ticked;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            const QVariant index = item->data(kNameColumn, kCandidateRole);
            if (!index.isValid() || item->checkState(kNameColumn) != Qt::Checked) continue;
            const ForeignEngine& engine = candidates_[index.toUInt()].engine;
            if (icons_->IsFetching(index.toInt()))
                qCWarning(lcExchange) << "Search" << engine.name << "stored without its icon, still"
                                      << "loading from" << engine.iconAddress.toDisplayString();
            // Stored with the picture a captured engine without an icon gets, as shown here.
            ticked.push_back(ToEngineFields(engine, DefaultEngineIconBlob()));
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

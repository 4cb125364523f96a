/*
 * Shows every search that the browsers and the chosen OpenSearch files offer, lets the user tick
 * the ones to add, and stores the ticked ones after the existing engines. Browser sources are read
 * on a worker thread through QtConcurrent, and each result reaches AddSource on the dialog's
 * thread; AddFiles adds files in the same way at any time. plan_ judges each offer and learns
 * every New one, while stored_ knows only the catalogue and gives names and keywords on OK. Icons
 * known only by address are fetched by EngineIconQueue and shown as they arrive; done and the
 * destructor stop both kinds of background work.
 */
#include "ui/manager/import_searches_dialog.h"

#include "exchange/engine_icon_queue.h"
#include "exchange/exchange_log.h"
#include "exchange/foreign_engine.h"
#include "exchange/opensearch_description.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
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
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kv {
namespace {

// Column indexes of the tree, in header order.
enum Column { kNameColumn, kAddressColumn, kNoteColumn };
// The item's index into the candidates; absent on items that cannot be imported.
constexpr int kCandidateRole = Qt::UserRole + 1;

// Decodes the stored picture; an empty blob, or one that does not decode, shows the default engine
// picture instead.
void ShowIcon(QTreeWidgetItem* item, const QString& iconBlob) {
    const QImage icon = iconBlob.isEmpty() ? QImage() : BlobToPicture(iconBlob);
    item->setIcon(kNameColumn, QPixmap::fromImage(icon.isNull() ? DefaultEnginePicture() : icon));
}

// Wraps the notes at the column's width and makes their rows as high as that takes, so a
// reason is read whole in the list rather than in a tooltip.
class WrappedNotes : public QStyledItemDelegate {
public:
    explicit WrappedNotes(QTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    // Sets text wrapping for every item in the note column, both when drawn and when measured.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::WrapText;
    }

    // Measures the note as wrapped at the column's current width, so a note that takes three lines
    // there gets a row three lines high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem wrapped = option;
        initStyleOption(&wrapped, index);
        // The view asks without the column's width; the text is wrapped at it when drawn
        // (the style wraps only inside a valid rectangle, so it needs a height as well).
        wrapped.rect =
            QRect(0, 0, tree_->columnWidth(index.column()), wrapped.fontMetrics.height());
        return tree_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &wrapped, QSize(), tree_);
    }

private:
    QTreeWidget* tree_;
};

}  // namespace

ImportSearchesDialog::ImportSearchesDialog(EngineStore& store, EngineLists& lists,
                                           SourceReader readSources, QWidget* parent)
    : QDialog(parent), store_(store), lists_(lists) {
    setObjectName(QStringLiteral("ImportSearchesDialog"));
    setWindowTitle(QStringLiteral("Import Searches"));
    resize(760, 460);
    // plan_ starts as a copy of stored_ and then learns each New offer; stored_ keeps only what
    // the catalogue had.
    stored_ = ImportPlan(store_.Catalogue());
    plan_ = stored_;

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
    // The notes take what the name and address leave, and wrap there.
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(kNameColumn, 180);
    tree_->setColumnWidth(kAddressColumn, 230);
    tree_->setItemDelegateForColumn(kNoteColumn, new WrappedNotes(tree_));
    // doItemsLayout asks every row for its size hint again, which WrappedNotes now computes at the
    // new column width.
    connect(tree_->header(), &QHeaderView::sectionResized, tree_, [this] {
        // Rows are as high as their notes wrap at the new width.
        tree_->doItemsLayout();
    });
    // itemChanged fires for text changes as well as tick changes; CheckChanged filters them.
    connect(tree_, &QTreeWidget::itemChanged, this, &ImportSearchesDialog::CheckChanged);
    layout->addWidget(tree_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    addFile_ = buttons->addButton(QStringLiteral("Add files..."), QDialogButtonBox::ActionRole);
    addFile_->setObjectName(QStringLiteral("cmdAddFile"));
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    // Enabled once the browsers have been read (ReadingFinished); accept also refuses while
    // reading goes on.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportSearchesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportSearchesDialog::reject);
    connect(addFile_, &QPushButton::clicked, this, &ImportSearchesDialog::AddFiles);

    chooseFiles_ = [this] {
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("Add OpenSearch Files"), QString(),
            QStringLiteral("OpenSearch descriptions (*.xml *.osdx);;All files (*)"));
    };
    warning_ = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Korvalen"), text);
    };

    icons_ = new EngineIconQueue(this);
    connect(icons_, &EngineIconQueue::IconArrived, this, &ImportSearchesDialog::IconArrived);

    // With only ItemIsEnabled and no candidate role, this line cannot be ticked, and both accept
    // and CheckChanged pass over it.
    pending_ = new QTreeWidgetItem(tree_, {QStringLiteral("Looking for searches...")});
    pending_->setFlags(Qt::ItemIsEnabled);
    pending_->setFirstColumnSpanned(true);
    reading_ = new QFutureWatcher<ImportSource>(this);
    // Each source the worker adds arrives here by its index in the future, in the order it was
    // added.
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
    // Cleared to null so AddGroup appends later groups at the end instead of looking for this
    // line.
    delete std::exchange(pending_, nullptr);
    // Files added meanwhile are what the user came for: the line would only be in the way.
    if (browserSources_ == 0 && tree_->topLevelItemCount() == 0) {
        noneFound_ = new QTreeWidgetItem({QStringLiteral("No browser with searches was found.")});
        noneFound_->setFlags(Qt::ItemIsEnabled);
        tree_->insertTopLevelItem(0, noneFound_);
        noneFound_->setFirstColumnSpanned(true);
    }
    ok_->setEnabled(true);
}

// Disconnecting first means no result or finished signal reaches the dialog after this. The cancel
// makes the worker's callback return false, and the icon fetches are dropped too.
void ImportSearchesDialog::StopBackgroundWork() {
    reading_->disconnect(this);
    reading_->future().cancel();
    icons_->CancelAll();
}

// accept and reject both end here, so background work stops before the dialog closes.
void ImportSearchesDialog::done(int result) {
    StopBackgroundWork();
    QDialog::done(result);
}

// Groups are inserted above the "Looking for searches..." line while it exists, otherwise at the
// end. Only ItemIsEnabled is set, so a group title cannot be ticked.
QTreeWidgetItem* ImportSearchesDialog::AddGroup(const QString& title) {
    auto* group = new QTreeWidgetItem({title});
    // Above the line that says the browsers are still being read.
    tree_->insertTopLevelItem(
        pending_ ? tree_->indexOfTopLevelItem(pending_) : tree_->topLevelItemCount(), group);
    group->setFlags(Qt::ItemIsEnabled);
    QFont bold = group->font(kNameColumn);
    bold.setBold(true);
    group->setFont(kNameColumn, bold);
    group->setFirstColumnSpanned(true);
    return group;
}

// A source with an error gets a dark red line, and one without engines gets a line saying so; any
// engines it has are listed after that.
void ImportSearchesDialog::AddSource(const ImportSource& source) {
    QTreeWidgetItem* group = AddGroup(source.title);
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

// With no flags the row is greyed out and cannot be ticked or selected. It has no candidate role,
// so accept skips it.
void ImportSearchesDialog::AddRefused(QTreeWidgetItem* group, const QString& name,
                                      const QString& address, const QString& reason) {
    auto* item = new QTreeWidgetItem(group, {name, address, reason});
    item->setToolTip(kAddressColumn, address);
    item->setFlags(Qt::NoItemFlags);
}

// Unusable offers become refused rows. Every other offer becomes a candidate whose index is its
// position in candidates_. Only New ones start ticked; NameTaken ones are marked and their note
// says the name they would get. Duplicates stay unticked with their note.
void ImportSearchesDialog::AddEngine(QTreeWidgetItem* group, const ForeignEngine& engine) {
    const ImportPlan::Check check = plan_.Examine(engine);
    if (check.verdict == ImportPlan::Verdict::Unusable) {
        AddRefused(group, engine.name, engine.address, check.note);
        return;
    }
    // Set up whole before it joins the tree, so that CheckChanged hears only the user.
    auto* item = new QTreeWidgetItem({engine.name, engine.address});
    item->setToolTip(kAddressColumn, engine.address);
    ShowIcon(item, check.fields.icon);
    const int index = static_cast<int>(candidates_.size());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setData(kNameColumn, kCandidateRole, index);
    const bool isNew = check.verdict == ImportPlan::Verdict::New;
    item->setCheckState(kNameColumn, isNew ? Qt::Checked : Qt::Unchecked);
    item->setText(kNoteColumn, check.note);
    if (check.verdict == ImportPlan::Verdict::NameTaken) {
        // Marked as well as unticked: a list of many is read by its marks.
        item->setForeground(kNameColumn, QColor(Qt::darkRed));
        item->setText(kNoteColumn, check.note + QStringLiteral(" Tick it to add it as \"%1\".")
                                                    .arg(plan_.FreeName(check.fields.name)));
    }
    // A new engine makes later ones with its request duplicates and with its name taken.
    if (isNew) plan_.Know(check.fields);
    candidates_.push_back({engine, item, check});
    group->addChild(item);
    // Fetched only when the offer came with no icon bytes but does have an address; the candidate
    // index brings the answer back to this row in IconArrived.
    if (engine.iconFile.isEmpty() && !engine.iconAddress.isEmpty())
        icons_->Fetch(index, engine.iconAddress);
}

// The name keys of the ticked candidates as their rows show them now, leaving out the row
// `except`.
QSet<QString> ImportSearchesDialog::TickedNames(const QTreeWidgetItem* except) const {
    QSet<QString> names;
    for (const Candidate& candidate : candidates_)
        if (candidate.item != except && candidate.item->checkState(kNameColumn) == Qt::Checked)
            names.insert(ImportPlan::NameKey(candidate.item->text(kNameColumn)));
    return names;
}

// Ticking a Duplicate or NameTaken row gives it a free name among plan_ and the other ticked rows;
// unticking gives back its own name. New rows keep their name. If "Wiki" is taken and another
// ticked row already shows "Wiki (2)", ticking this one makes it "Wiki (3)".
void ImportSearchesDialog::CheckChanged(QTreeWidgetItem* item, int column) {
    const QVariant index = item->data(kNameColumn, kCandidateRole);
    if (column != kNameColumn || !index.isValid()) return;
    const Candidate& candidate = candidates_[index.toUInt()];
    if (candidate.check.verdict == ImportPlan::Verdict::New) return;
    const QString own = candidate.check.fields.name;
    QString name = own;
    if (item->checkState(kNameColumn) == Qt::Checked) name = plan_.FreeName(own, TickedNames(item));
    // Changing the text calls this again; the name is then already what it should be.
    if (item->text(kNameColumn) != name) item->setText(kNameColumn, name);
}

// The bytes are first turned into a row's icon only to check them: bytes that give no picture are
// logged and the row keeps what it shows. Only a usable picture is kept on the candidate, and
// accept then stores it.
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

// Files are judged by plan_ like browser engines, so a file repeating a search already listed in
// the dialog comes out as a duplicate. A file that cannot be read shows as a refused row named by
// its file name.
void ImportSearchesDialog::AddFiles() {
    const QStringList paths = chooseFiles_();
    if (paths.isEmpty()) return;
    delete std::exchange(noneFound_, nullptr);
    QTreeWidgetItem* group = AddGroup(
        paths.size() == 1 ? QStringLiteral("OpenSearch file %1").arg(QFileInfo(paths[0]).fileName())
                          : QStringLiteral("%1 OpenSearch files").arg(paths.size()));
    for (const QString& path : paths) {
        QString error;
        if (const auto engine = ReadOpenSearchDescriptionFile(path, &error)) {
            AddEngine(group, *engine);
        } else {
            qCWarning(lcExchange) << "Cannot import" << path << ":" << error;
            AddRefused(group, QFileInfo(path).fileName(), QString(), error);
        }
    }
    group->setExpanded(true);
    tree_->scrollToItem(group, QAbstractItemView::PositionAtTop);
}

// Walks the tree in display order and gives each ticked row a name and keywords free of the
// catalogue (stored_) and of rows ticked earlier. plan_ is not used because it has learned the New
// offers themselves and would find each one's own name taken.
void ImportSearchesDialog::accept() {
    if (IsReading()) return;
    std::vector<EngineFields> ticked;
    // The names and keywords given so far: two ticked engines must not both keep one.
    QSet<QString> names;
    QSet<QString> keywords;
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            const QVariant index = item->data(kNameColumn, kCandidateRole);
            if (!index.isValid() || item->checkState(kNameColumn) != Qt::Checked) continue;
            const ForeignEngine& engine = candidates_[index.toUInt()].engine;
            // A ticked engine whose icon is still being fetched is stored with the default
            // picture, and this is logged.
            if (icons_->IsFetching(index.toInt()))
                qCWarning(lcExchange) << "Search" << engine.name << "stored without its icon, still"
                                      << "loading from" << engine.iconAddress.toDisplayString();
            // Stored with the picture a captured engine without an icon gets, as shown here.
            EngineFields fields =
                stored_.WithFreeKeywords(ToEngineFields(engine, DefaultEngineIconBlob()), keywords);
            // Starts from the name the row shows, which CheckChanged may have changed, and makes
            // it free again against the catalogue and earlier ticked rows.
            fields.name = stored_.FreeName(item->text(kNameColumn), names);
            names.insert(ImportPlan::NameKey(fields.name));
            for (const QString& keyword : EngineKeywords(fields.data2)) keywords.insert(keyword);
            ticked.push_back(fields);
        }
    }
    // An empty result from the store means none were added; the dialog stays open with a warning.
    // When nothing is ticked, OK just closes the dialog.
    if (!ticked.empty() && lists_.AddEngineRecordsWithNextOrders(ticked).empty()) {
        // The store logged and reported the failure; nothing was added.
        warning_(QStringLiteral("The searches could not be added; none of them was stored.\n\n%1")
                     .arg(store_.Catalogue().LastError().description));
        return;
    }
    QDialog::accept();
}

}  // namespace kv

#include "store/engine_lists.h"

#include "store/engine_keys.h"
#include "store/engine_keywords.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/store_log.h"

#include <QPixmap>

#include <algorithm>
#include <tuple>

namespace kv {

EngineLists::EngineLists(EngineStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {}

int EngineLists::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant EngineLists::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.name;
        case Qt::DecorationRole: {
            const QIcon icon = Icon(row);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        case KeyRole:
            return EngineKey(row.id);
        case ImageKeyRole:
            return row.hasIcon ? EngineKey(row.id) : QString();
        case IdRole:
            return row.id;
        case PictureRole:
            return Picture(row);
        default:
            return {};
    }
}

QVariant EngineLists::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Name");
    return {};
}

int EngineLists::RowOf(int id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

int EngineLists::RowOfKey(const QString& key) const {
    const int id = EngineIdFromKey(key);
    return id == 0 ? -1 : RowOf(id);
}

int EngineLists::IdAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].id : 0;
}

int EngineLists::EngineIdForKeyword(const QString& word) const {
    if (keywordCount_ == 0 || word.isEmpty()) return 0;
    if (keywordIndexStale_) {
        QHash<QString, int> index;
        index.reserve(keywordCount_);
        // Made from the last engine up, so the first engine by the lists' order keeps a keyword
        // that later ones share.
        for (auto row = rows_.crbegin(); row != rows_.crend(); ++row) {
            const auto found = keywords_.constFind(row->id);
            if (found == keywords_.constEnd()) continue;
            for (const QString& keyword : found->keywords) index.insert(keyword, row->id);
        }
        keywordIndex_ = std::move(index);
        keywordIndexStale_ = false;
    }
    // Keywords are kept in lower case.
    return keywordIndex_.value(word.toLower(), 0);
}

EngineLists::KeywordUse EngineLists::KeywordAtStart(const QString& text) const {
    if (keywordCount_ == 0) return {};
    const auto skip = [&text](qsizetype from, bool blanks) {
        while (from < text.size() && text.at(from).isSpace() == blanks) ++from;
        return from;
    };
    const qsizetype start = skip(0, true);
    const qsizetype end = skip(start, false);
    if (end == start || end == text.size()) return {};
    const int id = EngineIdForKeyword(text.mid(start, end - start));
    if (id == 0) return {};
    return {id, static_cast<int>(skip(end, true))};
}

void EngineLists::LoadKeywords() {
    EngineCatalogue& catalogue = store_.Catalogue();
    const std::vector<std::pair<int, QString>> bags = catalogue.FormDataById();
    if (catalogue.LastError().IsSet()) return;
    QHash<int, Keywords> kept;
    kept.reserve(static_cast<qsizetype>(bags.size()));
    bool changed = static_cast<qsizetype>(bags.size()) != keywords_.size();
    for (const auto& [id, data2] : bags) {
        // Only a bag that changed is decoded again: the manager reloads on every opening.
        const auto known = keywords_.constFind(id);
        if (known != keywords_.constEnd() && known->data2 == data2) {
            kept.insert(id, *known);
        } else {
            kept.insert(id, {data2, EngineKeywords(data2)});
            changed = true;
        }
    }
    if (!changed) return;
    keywords_ = std::move(kept);
    keywordCount_ = 0;
    for (const Keywords& engine : std::as_const(keywords_)) keywordCount_ += engine.keywords.size();
    keywordIndexStale_ = true;
}

void EngineLists::SetKeywords(int id, const QString& data2) {
    ForgetKeywords(id);
    Keywords engine{data2, EngineKeywords(data2)};
    keywordCount_ += engine.keywords.size();
    keywords_.insert(id, std::move(engine));
}

void EngineLists::ForgetKeywords(int id) {
    const auto known = keywords_.constFind(id);
    if (known != keywords_.constEnd()) {
        keywordCount_ -= known->keywords.size();
        keywords_.erase(known);
    }
    keywordIndexStale_ = true;
}

QImage EngineLists::Picture(const Row& row) const {
    return row.hasIcon ? icons_.Picture(EngineKey(row.id)) : QImage();
}

QIcon EngineLists::Icon(const Row& row) const {
    if (!row.hasIcon) return {};
    // The lists ask for a row's icon each time they paint or measure it; the conversion from the
    // picture is made once.
    auto cached = iconCache_.constFind(row.id);
    if (cached != iconCache_.constEnd()) return *cached;
    const QImage picture = Picture(row);
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
    iconCache_.insert(row.id, icon);
    return icon;
}

void EngineLists::LoadEngineIcons() {
    if (store_.CountEngines() == 0) return;
    EngineCatalogue& catalogue = store_.Catalogue();
    const auto icons = catalogue.IconsInTableOrder();
    // Pictures already shown are kept rather than lost to a store that cannot be read now.
    if (catalogue.LastError().IsSet()) return;
    const EngineIconList previous = icons_;
    icons_.Clear();
    for (const auto& [id, icon] : icons) {
        const QString key = EngineKey(id);
        const QImage picture = PictureOf(key, icon, previous);
        if (!picture.isNull()) icons_.Add(icons_.Count() + 1, key, picture);
    }
    iconCache_.clear();
    if (!rows_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole, PictureRole});
}

QImage EngineLists::PictureOf(const QString& key, const QString& icon,
                              const EngineIconList& shown) {
    QImage picture = BlobToPicture(icon);
    if (!picture.isNull()) return picture;
    picture = shown.Picture(key);
    // A picture the engine already shows is worth more than none at all.
    qCWarning(lcStore).nospace() << "The icon of engine " << key << " cannot be read ("
                                 << icon.size() << " characters); "
                                 << (picture.isNull() ? "it shows no picture"
                                                      : "it keeps the picture it had");
    return picture;
}

void EngineLists::PutIcon(int id, const QString& icon) {
    const QString key = EngineKey(id);
    const QImage picture = PictureOf(key, icon, icons_);
    // The new picture takes the old one's place, so the order of the images is kept.
    const int index = icons_.IndexOf(key);
    if (index != 0) icons_.Remove(index);
    if (!picture.isNull()) icons_.Add(index > 0 ? index : icons_.Count() + 1, key, picture);
    iconCache_.remove(id);
}

bool EngineLists::ReloadEngines() {
    const std::vector<ListedEngine> engines = store_.Catalogue().EnginesByOrder();
    // An empty or unreadable store leaves the rows as they are.
    if (engines.empty()) return false;
    // Keywords changed by another program are taken even when the rows look the same.
    LoadKeywords();
    std::vector<Row> rows;
    rows.reserve(engines.size());
    for (const ListedEngine& engine : engines)
        rows.push_back({engine.id, engine.name, engine.hasIcon, engine.order});
    if (rows == rows_) return true;
    beginResetModel();
    rows_ = std::move(rows);
    iconCache_.clear();
    endResetModel();
    return true;
}

void EngineLists::ReloadAll() {
    beginResetModel();
    icons_.Clear();
    iconCache_.clear();
    {
        // Announced by the reset around it.
        const QSignalBlocker quiet(this);
        LoadEngineIcons();
    }
    const std::vector<ListedEngine> engines = store_.Catalogue().EnginesByOrder();
    if (!engines.empty()) {
        rows_.clear();
        for (const ListedEngine& engine : engines)
            rows_.push_back({engine.id, engine.name, engine.hasIcon, engine.order});
        LoadKeywords();
    }
    endResetModel();
}

int EngineLists::PlaceFor(int order, int id, int skip) const {
    int place = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (static_cast<int>(i) == skip) continue;
        if (std::tie(rows_[i].order, rows_[i].id) < std::tie(order, id)) ++place;
    }
    return place;
}

void EngineLists::Reposition(int row) {
    if (row < 0) return;
    const Row& moved = rows_[static_cast<std::size_t>(row)];
    const int place = PlaceFor(moved.order, moved.id, row);
    if (place == row) return;
    const auto at = [this](int i) { return rows_.begin() + i; };
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), place > row ? place + 1 : place);
    if (place > row)
        std::rotate(at(row), at(row + 1), at(place + 1));
    else
        std::rotate(at(place), at(row), at(row + 1));
    endMoveRows();
}

int EngineLists::AddEngineRecord(const QString& name, const QString& data1, const QString& data2,
                                 bool postMethod, const QString& icon, int order) {
    const int id = store_.Catalogue().Add({name, data1, data2, postMethod, icon}, order);
    if (id == 0) return 0;
    if (!icon.isEmpty()) PutIcon(id, icon);
    SetKeywords(id, data2);
    const int place = PlaceFor(order, id, -1);
    beginInsertRows(QModelIndex(), place, place);
    rows_.insert(rows_.begin() + place, Row{id, name, !icon.isEmpty(), order});
    endInsertRows();
    return id;
}

int EngineLists::AddEngineRecordWithNextOrder(const QString& name, const QString& data1,
                                              const QString& data2, bool postMethod,
                                              const QString& icon) {
    const std::vector<int> ids =
        AddEngineRecordsWithNextOrders({{name, data1, data2, postMethod, icon}});
    return ids.empty() ? 0 : ids.front();
}

std::vector<int> EngineLists::AddEngineRecordsWithNextOrders(
    const std::vector<EngineFields>& rows) {
    EngineCatalogue& catalogue = store_.Catalogue();
    const std::vector<int> ids = rows.size() == 1
                                     ? std::vector<int>{catalogue.AddWithNextOrder(rows.front())}
                                     : catalogue.AddAllWithNextOrders(rows);
    if (ids.empty() || ids.front() == 0) return {};
    // Each row took the highest Order plus one, so they are the highest Orders, in a run.
    int highest = catalogue.MaxOrder();
    if (highest == 0)
        highest = (rows_.empty() ? 0 : rows_.back().order) + static_cast<int>(ids.size());
    const int first = highest - static_cast<int>(ids.size()) + 1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!rows[i].icon.isEmpty()) PutIcon(ids[i], rows[i].icon);
        SetKeywords(ids[i], rows[i].data2);
    }
    const int place = rowCount();
    beginInsertRows(QModelIndex(), place, place + static_cast<int>(ids.size()) - 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        rows_.push_back(
            {ids[i], rows[i].name, !rows[i].icon.isEmpty(), first + static_cast<int>(i)});
    }
    endInsertRows();
    return ids;
}

bool EngineLists::UpdateEngineRecord(int id, const QString& name, const QString& data1,
                                     const QString& data2, bool postMethod, const QString& icon) {
    // The row is written before anything shown changes, so a refused write leaves the lists
    // showing what the store holds.
    if (!store_.Catalogue().Update(id, {name, data1, data2, postMethod, icon})) return false;
    if (!icon.isEmpty()) PutIcon(id, icon);
    SetKeywords(id, data2);
    const int row = RowOf(id);
    if (row < 0) return true;
    Row& changed = rows_[static_cast<std::size_t>(row)];
    changed.name = name;
    changed.hasIcon = !icon.isEmpty();
    iconCache_.remove(id);
    emit dataChanged(index(row), index(row));
    return true;
}

bool EngineLists::RemoveEngineRecord(int id) {
    EngineCatalogue& catalogue = store_.Catalogue();
    const std::optional<EngineRecord> engine = catalogue.Engine(id);
    // A row the store cannot read or refuses to delete stays listed, so the lists keep showing
    // the store; one already gone is taken off them.
    if (!engine && catalogue.LastError().IsSet()) return false;
    if (engine && !catalogue.Remove(id)) return false;
    const int row = RowOf(id);
    if (row >= 0) beginRemoveRows(QModelIndex(), row, row);
    if (row >= 0) rows_.erase(rows_.begin() + row);
    // An engine whose stored icon was emptied keeps its image; as no row shows it, it stays.
    if (engine && !engine->fields.icon.isEmpty()) {
        const int image = icons_.IndexOf(EngineKey(id));
        if (image != 0) icons_.Remove(image);
    }
    iconCache_.remove(id);
    ForgetKeywords(id);
    if (row >= 0) endRemoveRows();
    return true;
}

int EngineLists::MoveEngine(int id, EngineCatalogue::Direction direction) {
    EngineCatalogue& catalogue = store_.Catalogue();
    const int other = catalogue.Neighbour(id, direction);
    if (other == 0 || !catalogue.SwapOrders(id, other)) return 0;
    const int a = RowOf(id);
    const int b = RowOf(other);
    if (a < 0 || b < 0) {
        // Rows the model does not show yet: read them from the store. The swap is kept even when
        // they cannot be read, and the rows then stay as they were until the next reload.
        (void)ReloadEngines();
        return other;
    }
    std::swap(rows_[static_cast<std::size_t>(a)].order, rows_[static_cast<std::size_t>(b)].order);
    // Which of two engines sharing a keyword comes first may have changed.
    keywordIndexStale_ = true;
    Reposition(a);
    Reposition(RowOf(other));
    return other;
}

}  // namespace kv

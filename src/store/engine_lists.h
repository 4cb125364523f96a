#pragma once

#include "store/engine_catalogue.h"
#include "store/engine_icon_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include <vector>

namespace kv {

class EngineStore;

// The one item model of the engine catalogue: every engine by rising Order (then ID), each row
// with its name and, when it has one, its 16 x 16 picture from the engine icon list. The search
// box's engine list and the search manager's list both show it. Every change goes to the store
// first and, once the store has kept it, is announced once (rows inserted, removed or moved,
// data changed, or a reset), so both lists follow without being filled again.
class EngineLists : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The engine key (k12).
        KeyRole = Qt::UserRole,
        // The key of the engine's image in the engine icon list: the engine key when the row has
        // an icon, else empty.
        ImageKeyRole,
        IdRole,
        // The engine's picture as a QImage; null when it shows none.
        PictureRole,
    };

    explicit EngineLists(EngineStore& store, QObject* parent = nullptr);

    const EngineIconList& Icons() const { return icons_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row of engine `id`, or -1.
    int RowOf(int id) const;
    // The row of the engine with `key`, or -1.
    int RowOfKey(const QString& key) const;
    int IdAt(int row) const;
    // The engine that has `word` as a keyword, without regard to case: the first by the lists'
    // order when several share it; 0 when none does. The keywords are gathered once after each
    // change, so asking costs one look-up however many engines there are.
    int EngineIdForKeyword(const QString& word) const;
    // An engine's keyword as the first word of `text`, followed by a blank ("w cats"): the
    // engine and where the words after the keyword begin; engine 0 when there is none. A first
    // word without a blank after it is not taken, as it may still grow into another word.
    struct KeywordUse {
        int engineId = 0;
        int wordsAt = 0;
    };
    KeywordUse KeywordAtStart(const QString& text) const;

    // Fills the engine icon list from the store's rows that have an icon, in table order. An
    // empty store leaves the list as it is. An icon that cannot be read keeps the picture the
    // list had under the engine's key, or gives no image.
    void LoadEngineIcons();

    // Brings the rows into step with the store. An empty or unreadable store leaves them as they
    // are and gives false. Rows that already show what the store holds are left alone (nothing is
    // announced, so the lists keep their selection); any difference resets the model.
    [[nodiscard]] bool ReloadEngines();
    // The engine icon list and the rows read afresh, after every engine changed at once.
    void ReloadAll();

    // Adds an engine row and its model row in its place by Order (the end, for the next Order).
    // Returns the new ID, or 0 when the store refused the row (nothing changes then; the store's
    // LastError tells why).
    [[nodiscard]] int AddEngineRecord(const QString& name, const QString& data1,
                                      const QString& data2, bool postMethod, const QString& icon,
                                      int order);
    // The same with the next Order (one above the highest), read and written in one step.
    [[nodiscard]] int AddEngineRecordWithNextOrder(const QString& name, const QString& data1,
                                                   const QString& data2, bool postMethod,
                                                   const QString& icon);
    // Adds the rows after the last engine in one transaction, and their model rows at the end in
    // one insertion. Returns the new IDs; none when the store refused any row (nothing is added
    // then; the store's LastError tells why).
    [[nodiscard]] std::vector<int> AddEngineRecordsWithNextOrders(
        const std::vector<EngineFields>& rows);

    // Changes an engine's row (its Order stays) and its model row. An empty `icon` hides the
    // engine's image (the engine icon list keeps it); an icon that cannot be read leaves the
    // engine its old picture. False when no row has `id` or the store refused the change;
    // nothing is changed then.
    [[nodiscard]] bool UpdateEngineRecord(int id, const QString& name, const QString& data1,
                                          const QString& data2, bool postMethod,
                                          const QString& icon);

    // Deletes engine `id` and its row, and its image when its stored icon was not empty. A row the
    // store no longer has is taken out too. False, with nothing changed, when the store cannot
    // read or refuses to delete the row.
    [[nodiscard]] bool RemoveEngineRecord(int id);

    // Exchanges the Orders of engine `id` and its nearest neighbour in `direction`, then moves
    // the rows to their new places. Returns the neighbour's ID; 0 when there is none or the
    // store refused the swap (nothing changes then).
    [[nodiscard]] int MoveEngine(int id, EngineCatalogue::Direction direction);

private:
    struct Row {
        int id = 0;
        QString name;
        bool hasIcon = false;
        int order = 0;
        bool operator==(const Row&) const = default;
    };

    // The picture of `icon`; when it cannot be read, the picture `shown` has under `key` (or
    // none).
    static QImage PictureOf(const QString& key, const QString& icon, const EngineIconList& shown);
    // Puts the picture of `icon` into the icon list under `key`: in the place of the key's
    // image when it has one, else at the end.
    void PutIcon(int id, const QString& icon);
    // Where a row with `order` and `id` belongs among the others (the row at `skip` left out).
    int PlaceFor(int order, int id, int skip) const;
    // Moves the row at `row` to where its Order puts it.
    void Reposition(int row);
    QImage Picture(const Row& row) const;
    QIcon Icon(const Row& row) const;
    // Reads every engine's keywords from the store; an unreadable store keeps those known.
    void LoadKeywords();
    // Keeps the keywords of engine `id` as its form data gives them.
    void SetKeywords(int id, const QString& data2);
    void ForgetKeywords(int id);

    EngineStore& store_;
    EngineIconList icons_;
    std::vector<Row> rows_;
    // Icons made from the pictures, by engine ID, as the lists ask for them.
    mutable QHash<int, QIcon> iconCache_;
    // Each engine's keywords, by engine ID, with the form data they were read from.
    struct Keywords {
        QString data2;
        QStringList keywords;
    };
    QHash<int, Keywords> keywords_;
    // How many keywords all engines have together.
    qsizetype keywordCount_ = 0;
    // Engine ID by keyword, the first engine by the lists' order for each; made again when it is
    // next asked for after the engines, their keywords or their order changed.
    mutable QHash<QString, int> keywordIndex_;
    mutable bool keywordIndexStale_ = true;
};

}  // namespace kv

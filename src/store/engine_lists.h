#pragma once

#include "store/engine_catalogue.h"
#include "store/engine_icon_list.h"

#include <QString>

#include <functional>
#include <vector>

namespace kv {

class EngineListView;
class EngineStore;

// Keeps the engine store, the engine icon list and the two on-screen engine lists in step.
// The views are not owned; either may be absent (nullptr) until its window exists.
class EngineLists {
public:
    explicit EngineLists(EngineStore& store);

    EngineIconList& Icons() { return icons_; }
    const EngineIconList& Icons() const { return icons_; }

    // The search box's engine list.
    void SetEngineListView(EngineListView* view) { engineList_ = view; }
    EngineListView* EngineListViewPtr() const { return engineList_; }
    // The search manager's list.
    void SetManagerListView(EngineListView* view) { managerList_ = view; }
    EngineListView* ManagerListViewPtr() const { return managerList_; }
    // Run after an engine was added, so the search manager can update its buttons.
    void SetRefreshButtons(std::function<void()> refresh) { refreshButtons_ = std::move(refresh); }

    // Fills the engine icon list from the store's rows that have an icon, in table order. An
    // empty store leaves the list as it is. An icon that cannot be read keeps the picture the
    // list had under the engine's key, or gives no image.
    void LoadEngineIcons();

    // nullptr detaches the engine icon list from both views; the list attaches it (or, while it
    // holds no image, clears the search box's picture and detaches) and gives every engine with
    // an icon its image again.
    void BindEngineIcons(const EngineIconList* icons);

    // Adds an engine row and its items at the end of both views; the first engine of the store
    // becomes the search box's selection. Returns the new ID, or 0 when the store refused the
    // row (the views and icons are then unchanged; the store's LastError tells why).
    int AddEngineRecord(const QString& name, const QString& data1, const QString& data2,
                        bool postMethod, const QString& icon, int order);
    // The same with the next Order (one above the highest), read and written in one step.
    int AddEngineRecordWithNextOrder(const QString& name, const QString& data1,
                                     const QString& data2, bool postMethod, const QString& icon);

    // Adds the rows after the last engine in one transaction, and their items at the end of
    // both views. Returns the new IDs; none when the store refused any row (nothing is added
    // then; the store's LastError tells why).
    std::vector<int> AddEngineRecordsWithNextOrders(const std::vector<EngineFields>& rows);

    // Changes an engine's row (its Order stays) and its items. An empty `icon` removes the
    // engine's image from both views; an icon that cannot be read leaves the engine its old
    // picture. False when no row has `id` or the store refused the change; nothing is changed
    // then.
    bool UpdateEngineRecord(int id, const QString& name, const QString& data1, const QString& data2,
                            bool postMethod, const QString& icon);

private:
    // Brings the icon list and both views into step with engine `id`, just added (0: not added).
    int ShowAdded(int id, const QString& name, const QString& icon);
    void AttachTo(const EngineIconList* icons);
    // The picture of `icon`; when it cannot be read, the picture `shown` has under `key` (or
    // none).
    static QImage PictureOf(const QString& key, const QString& icon, const EngineIconList& shown);
    // Puts the picture of `icon` into the icon list under `key`: in the place of the key's
    // image when it has one, else at the end.
    void PutIcon(const QString& key, const QString& icon);

    EngineStore& store_;
    EngineIconList icons_;
    EngineListView* engineList_ = nullptr;
    EngineListView* managerList_ = nullptr;
    std::function<void()> refreshButtons_;
};

}  // namespace kv

#include "store/engine_lists.h"

#include "store/engine_keys.h"
#include "store/engine_list_view.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/store_log.h"

namespace kv {

EngineLists::EngineLists(EngineStore& store) : store_(store) {}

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

void EngineLists::AttachTo(const EngineIconList* icons) {
    if (engineList_) engineList_->SetImageSource(icons);
    if (managerList_) managerList_->SetImageSource(icons);
}

void EngineLists::BindEngineIcons(const EngineIconList* icons) {
    if (!icons) {
        AttachTo(nullptr);
        return;
    }
    if (icons->IsEmpty()) {
        if (engineList_) engineList_->ClearImage();
        AttachTo(nullptr);
        return;
    }
    AttachTo(icons);
    for (const int id : store_.Catalogue().IdsWithIcon()) {
        const QString key = EngineKey(id);
        if (managerList_) managerList_->SetItemImage(key, key);
        if (engineList_) engineList_->SetItemImage(key, key);
    }
}

void EngineLists::PutIcon(const QString& key, const QString& icon) {
    const QImage picture = PictureOf(key, icon, icons_);
    // The new picture takes the old one's place, so the order of the images is kept.
    const int index = icons_.IndexOf(key);
    if (index != 0) icons_.Remove(index);
    if (!picture.isNull()) icons_.Add(index > 0 ? index : icons_.Count() + 1, key, picture);
}

int EngineLists::AddEngineRecord(const QString& name, const QString& data1, const QString& data2,
                                 bool postMethod, const QString& icon, int order) {
    return ShowAdded(store_.Catalogue().Add({name, data1, data2, postMethod, icon}, order), name,
                     icon);
}

int EngineLists::AddEngineRecordWithNextOrder(const QString& name, const QString& data1,
                                              const QString& data2, bool postMethod,
                                              const QString& icon) {
    return ShowAdded(store_.Catalogue().AddWithNextOrder({name, data1, data2, postMethod, icon}),
                     name, icon);
}

std::vector<int> EngineLists::AddEngineRecordsWithNextOrders(
    const std::vector<EngineFields>& rows) {
    const std::vector<int> ids = store_.Catalogue().AddAllWithNextOrders(rows);
    for (std::size_t i = 0; i < ids.size(); ++i) ShowAdded(ids[i], rows[i].name, rows[i].icon);
    return ids;
}

int EngineLists::ShowAdded(int id, const QString& name, const QString& icon) {
    if (id == 0) return 0;
    const QString key = EngineKey(id);
    BindEngineIcons(nullptr);
    if (!icon.isEmpty()) PutIcon(key, icon);
    if (managerList_) managerList_->AddItem(key, name);
    if (engineList_) engineList_->AddItem(key, name);
    if (store_.CountEngines() == 1 && engineList_) engineList_->SelectItem(key);
    BindEngineIcons(&icons_);
    if (refreshButtons_) refreshButtons_();
    return id;
}

bool EngineLists::UpdateEngineRecord(int id, const QString& name, const QString& data1,
                                     const QString& data2, bool postMethod, const QString& icon) {
    // The row is written before any list changes, so a refused write leaves the lists showing
    // what the store holds.
    if (!store_.Catalogue().Update(id, {name, data1, data2, postMethod, icon})) return false;

    const QString key = EngineKey(id);
    BindEngineIcons(nullptr);
    if (!icon.isEmpty()) PutIcon(key, icon);
    if (managerList_) managerList_->SetItemText(key, name);
    if (engineList_) engineList_->SetItemText(key, name);
    BindEngineIcons(&icons_);

    const QString imageKey = icon.isEmpty() ? QString() : key;
    if (managerList_) {
        managerList_->SetItemText(key, name);
        managerList_->SetItemImage(key, imageKey);
    }
    if (engineList_) {
        engineList_->SetItemText(key, name);
        engineList_->SetItemImage(key, imageKey);
        if (icon.isEmpty() && engineList_->SelectedKey() == key) engineList_->ClearImage();
    }
    return true;
}

}  // namespace kv

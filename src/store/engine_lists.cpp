#include "store/engine_lists.h"

#include "store/engine_keys.h"
#include "store/engine_list_view.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/store_log.h"

namespace kv {
namespace {

const QString kId = QStringLiteral("ID");
const QString kIcon = QStringLiteral("Icon");

QString IdCriteria(int id) {
    return QStringLiteral("ID=") + QString::number(id);
}

}  // namespace

EngineLists::EngineLists(EngineStore& store) : store_(store) {}

void EngineLists::LoadEngineIcons() {
    if (store_.CountEngines() == 0) return;
    const EngineIconList previous = icons_;
    icons_.Clear();
    Recordset& definitions = store_.Definitions();
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        const QString icon = definitions.Value(kIcon).toString();
        if (icon.isEmpty()) continue;
        const QString key = EngineKey(definitions.Value(kId).toInt());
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
    Recordset& definitions = store_.Definitions();
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        if (definitions.Value(kIcon).toString().isEmpty()) continue;
        const QString key = EngineKey(definitions.Value(kId).toInt());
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
    Recordset& definitions = store_.Definitions();
    if (!definitions.AddNew()) return 0;
    definitions.SetValue(QStringLiteral("Name"), name);
    definitions.SetValue(QStringLiteral("Data1"), data1);
    definitions.SetValue(QStringLiteral("Data2"), data2);
    definitions.SetValue(QStringLiteral("PostMethod"), postMethod);
    definitions.SetValue(QStringLiteral("Order"), order);
    definitions.SetValue(kIcon, icon);
    const int id = definitions.Value(kId).toInt();
    if (!definitions.Update()) {
        definitions.CancelUpdate();
        return 0;
    }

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
    Recordset& definitions = store_.Definitions();
    if (!definitions.FindFirst(IdCriteria(id))) return false;
    // The row is written before any list changes, so a refused write leaves the lists showing
    // what the store holds.
    if (!definitions.Edit()) return false;
    definitions.SetValue(QStringLiteral("Name"), name);
    definitions.SetValue(QStringLiteral("Data1"), data1);
    definitions.SetValue(QStringLiteral("Data2"), data2);
    definitions.SetValue(QStringLiteral("PostMethod"), postMethod);
    definitions.SetValue(kIcon, icon);
    if (!definitions.Update()) {
        definitions.CancelUpdate();
        return false;
    }

    const QString key = EngineKey(id);
    BindEngineIcons(nullptr);
    if (!icon.isEmpty()) PutIcon(key, icon);
    if (managerList_) managerList_->SetItemText(key, name);
    if (engineList_) engineList_->SetItemText(key, name);
    definitions.FindFirst(IdCriteria(id));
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

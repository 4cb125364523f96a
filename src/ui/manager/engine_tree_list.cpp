#include "ui/manager/engine_tree_list.h"

#include "store/engine_icon_list.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>

namespace kv {
namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

}  // namespace

EngineTreeList::EngineTreeList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("Name")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::NoContextMenu);
    header()->setStretchLastSection(true);
}

QTreeWidgetItem* EngineTreeList::FindItem(const QString& key) const {
    if (key.isEmpty()) return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->data(0, kKeyRole).toString() == key) return item;
    }
    return nullptr;
}

void EngineTreeList::ShowImage(QTreeWidgetItem* item) const {
    const QString imageKey = item->data(0, kImageRole).toString();
    QIcon icon;
    if (icons_ && !imageKey.isEmpty()) {
        const QImage picture = icons_->Picture(imageKey);
        if (!picture.isNull()) icon = QIcon(QPixmap::fromImage(picture));
    }
    item->setIcon(0, icon);
}

void EngineTreeList::AddItem(const QString& key, const QString& text, const QString& imageKey) {
    auto* item = new QTreeWidgetItem(this, {text});
    item->setData(0, kKeyRole, key);
    item->setData(0, kImageRole, imageKey);
    ShowImage(item);
}

void EngineTreeList::RemoveItem(const QString& key) {
    QTreeWidgetItem* item = FindItem(key);
    if (!item) return;
    const bool wasSelected = item->isSelected();
    delete item;
    // The view would otherwise hand the selection on to a neighbour.
    if (wasSelected) {
        clearSelection();
        setCurrentItem(nullptr);
    }
}

void EngineTreeList::ClearItems() {
    clear();
}

QStringList EngineTreeList::ItemKeys() const {
    QStringList keys;
    for (int i = 0; i < topLevelItemCount(); ++i)
        keys << topLevelItem(i)->data(0, kKeyRole).toString();
    return keys;
}

QString EngineTreeList::ItemText(const QString& key) const {
    const QTreeWidgetItem* item = FindItem(key);
    return item ? item->text(0) : QString();
}

void EngineTreeList::SetItemText(const QString& key, const QString& text) {
    if (QTreeWidgetItem* item = FindItem(key)) item->setText(0, text);
}

QString EngineTreeList::ItemImage(const QString& key) const {
    const QTreeWidgetItem* item = FindItem(key);
    return item ? item->data(0, kImageRole).toString() : QString();
}

void EngineTreeList::SetItemImage(const QString& key, const QString& imageKey) {
    QTreeWidgetItem* item = FindItem(key);
    if (!item) return;
    item->setData(0, kImageRole, imageKey);
    ShowImage(item);
}

void EngineTreeList::SelectItem(const QString& key) {
    QTreeWidgetItem* item = FindItem(key);
    if (!item) return;
    setCurrentItem(item);
    item->setSelected(true);
}

QString EngineTreeList::SelectedKey() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, kKeyRole).toString();
}

void EngineTreeList::SetImageSource(const EngineIconList* icons) {
    icons_ = icons;
    for (int i = 0; i < topLevelItemCount(); ++i) ShowImage(topLevelItem(i));
}

void EngineTreeList::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // Every button selects what lies under the pointer, and empty space clears the selection.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
        setCurrentItem(item);
        item->setSelected(true);
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
    emit Pressed();
}

void EngineTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit DoubleClicked();
}

}  // namespace kv

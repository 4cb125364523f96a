/*
 * Shows the EngineLists model in a single-selection QTreeView and finds rows by engine key through
 * the model's RowOfKey and its key and image-key roles. A missing model or an unknown key gives an
 * invalid index, and data read from it gives empty strings. The mouse handlers change selection
 * and double-click behaviour and report them as the Pressed and DoubleClicked signals.
 */
#include "ui/manager/engine_tree_list.h"

#include "store/engine_lists.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOptionViewItem>

namespace kv {

EngineTreeList::EngineTreeList(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::NoContextMenu);
    header()->setStretchLastSection(true);
}

void EngineTreeList::SetEngines(EngineLists* engines) {
    setModel(engines);
}

QModelIndex EngineTreeList::IndexOf(const QString& key) const {
    // qobject_cast returns null when no model is set or the model is of another type, so lookups
    // then find nothing.
    const auto* engines = qobject_cast<const EngineLists*>(model());
    if (!engines) return {};
    const int row = engines->RowOfKey(key);
    return row < 0 ? QModelIndex() : engines->index(row);
}

QStringList EngineTreeList::ItemKeys() const {
    QStringList keys;
    if (!model()) return keys;
    for (int i = 0; i < model()->rowCount(); ++i)
        keys << model()->index(i, 0).data(EngineLists::KeyRole).toString();
    return keys;
}

int EngineTreeList::HeightForRows(int rows) const {
    // A row as the view's delegate sizes it: a picture beside a line of text.
    QStyleOptionViewItem row;
    row.initFrom(this);
    row.font = font();
    row.fontMetrics = fontMetrics();
    row.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    row.text = QStringLiteral("Xg");
    row.decorationSize = iconSize();
    const int rowHeight =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), this).height();
    return header()->sizeHint().height() + rows * rowHeight + 2 * frameWidth();
}

int EngineTreeList::ItemCount() const {
    return model() ? model()->rowCount() : 0;
}

QString EngineTreeList::ItemText(const QString& key) const {
    return IndexOf(key).data(Qt::DisplayRole).toString();
}

QString EngineTreeList::ItemImage(const QString& key) const {
    return IndexOf(key).data(EngineLists::ImageKeyRole).toString();
}

void EngineTreeList::SelectItem(const QString& key) {
    const QModelIndex index = IndexOf(key);
    if (!index.isValid()) return;
    // ClearAndSelect replaces any earlier selection, which keeps at most one row selected. An
    // unknown key leaves the selection unchanged.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QString EngineTreeList::SelectedKey() const {
    if (!selectionModel()) return {};
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data(EngineLists::KeyRole).toString();
}

void EngineTreeList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The view would otherwise hand the selection on to a neighbour.
    const QModelIndexList selected = selectionModel()->selectedRows();
    // The selection is cleared only when the selected row lies inside the removed range, inclusive
    // of start and end. It is cleared before the base class updates its state.
    if (!selected.isEmpty() && selected.first().row() >= start && selected.first().row() <= end)
        selectionModel()->clear();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void EngineTreeList::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first. Setting the selection afterwards overrides whatever selection
    // it made, and receivers of Pressed then see the final selection.
    QTreeView::mousePressEvent(event);
    if (!selectionModel()) return;
    // Every button selects what lies under the pointer, and empty space clears the selection.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    emit Pressed();
}

void EngineTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler is skipped, so the view does not emit its own index-based double-click
    // signals. Accepting stops the event from reaching the parent widget, and receivers read
    // SelectedKey to see what was hit.
    event->accept();
    emit DoubleClicked();
}

}  // namespace kv

#pragma once

#include "store/engine_list_view.h"

#include <QTreeWidget>

namespace kv {

// The search manager's list of engines: one "Name" column, items keyed by engine key, pictures
// from the attached engine icon list.
class EngineTreeList : public QTreeWidget, public EngineListView {
    Q_OBJECT

public:
    explicit EngineTreeList(QWidget* parent = nullptr);

    void AddItem(const QString& key, const QString& text,
                 const QString& imageKey = QString()) override;
    void RemoveItem(const QString& key) override;
    void ClearItems() override;
    QStringList ItemKeys() const override;
    QString ItemText(const QString& key) const override;
    void SetItemText(const QString& key, const QString& text) override;
    QString ItemImage(const QString& key) const override;
    void SetItemImage(const QString& key, const QString& imageKey) override;
    void SelectItem(const QString& key) override;
    QString SelectedKey() const override;
    void SetImageSource(const EngineIconList* icons) override;

    QTreeWidgetItem* FindItem(const QString& key) const;

signals:
    // Any mouse button went down on the list; the selection already follows the pointer.
    void Pressed();
    void DoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowImage(QTreeWidgetItem* item) const;

    const EngineIconList* icons_ = nullptr;
};

}  // namespace kv

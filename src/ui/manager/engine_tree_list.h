#pragma once

#include <QStringList>
#include <QTreeView>

namespace kv {

class EngineLists;

// The search manager's list of engines: one "Name" column showing the engine model, with one
// selected engine at most. Any mouse button selects the engine under the pointer, or clears the
// selection over empty space; removing the selected engine leaves none selected.
class EngineTreeList : public QTreeView {
    Q_OBJECT

public:
    explicit EngineTreeList(QWidget* parent = nullptr);

    void SetEngines(EngineLists* engines);

    // The list, by engine key.
    QStringList ItemKeys() const;
    int ItemCount() const;
    // The height that shows the header and `rows` rows of engines whole, at the list's font.
    int HeightForRows(int rows) const;
    QString ItemText(const QString& key) const;
    // The item's image key: its engine key when the engine has an icon, else empty.
    QString ItemImage(const QString& key) const;
    void SelectItem(const QString& key);
    // The selected item's key; empty when none is selected.
    QString SelectedKey() const;
    // The engine's index; invalid when the list does not hold it.
    QModelIndex IndexOf(const QString& key) const;

signals:
    // Any mouse button went down on the list; the selection already follows the pointer.
    void Pressed();
    void DoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
};

}  // namespace kv

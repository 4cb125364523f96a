#pragma once

#include <QString>
#include <QStringList>

namespace kv {

class EngineIconList;

// An on-screen list of engines (the search box's engine list, the search manager's list). Items
// are keyed by engine key and kept in the order they were added. An item's image key names an
// image of the attached engine icon list; the item shows that image while the list is attached
// and holds it, and no image otherwise. Operations on a key no item has do nothing.
class EngineListView {
public:
    virtual ~EngineListView() = default;

    // Appends an item; `imageKey` empty means no image.
    virtual void AddItem(const QString& key, const QString& text,
                         const QString& imageKey = QString()) = 0;
    // Removes the item; when it was the selected one, no item is selected afterwards.
    virtual void RemoveItem(const QString& key) = 0;
    virtual void ClearItems() = 0;

    virtual QStringList ItemKeys() const = 0;
    int ItemCount() const { return static_cast<int>(ItemKeys().size()); }
    bool HasItem(const QString& key) const { return ItemKeys().contains(key); }

    virtual QString ItemText(const QString& key) const = 0;
    virtual void SetItemText(const QString& key, const QString& text) = 0;
    virtual QString ItemImage(const QString& key) const = 0;
    // `imageKey` empty: the item shows no image.
    virtual void SetItemImage(const QString& key, const QString& imageKey) = 0;

    virtual void SelectItem(const QString& key) = 0;
    // The selected item's key; empty when none is selected.
    virtual QString SelectedKey() const = 0;

    // Attaches the engine icon list (nullptr detaches it). The list must stay unchanged while it is
    // attached: changes are made between a detach and the next attach, which shows them.
    virtual void SetImageSource(const EngineIconList* icons) = 0;

    // Clears the picture that stands for the chosen engine, for lists that show one beside them
    // (the search box's logo).
    virtual void ClearImage() {}
};

}  // namespace kv

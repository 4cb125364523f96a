/*
 * Keeps an in-memory engine list for tests, with keys and texts as parallel lists that stay in
 * step by index. selected is either empty or one of the listed keys. Images and the icon source
 * are accepted and ignored.
 */
#pragma once

#include "store/engine_list_view.h"

#include <QStringList>

namespace kv {

// The search box's engine list as the manager sees it.
class FakeSearchList : public EngineListView {
public:
    // Appends even when the key is already listed. Every lookup by key then finds only the first
    // of the duplicates.
    void AddItem(const QString& key, const QString& text, const QString&) override {
        keys << key;
        texts << text;
    }
    void RemoveItem(const QString& key) override {
        const qsizetype i = keys.indexOf(key);
        if (i < 0) return;
        keys.removeAt(i);
        texts.removeAt(i);
        // Clearing here keeps selected from naming a key that is no longer listed.
        if (selected == key) selected.clear();
    }
    void ClearItems() override {
        keys.clear();
        texts.clear();
        selected.clear();
    }
    QStringList ItemKeys() const override { return keys; }
    QString ItemText(const QString& key) const override {
        const qsizetype i = keys.indexOf(key);
        return i < 0 ? QString() : texts[i];
    }
    void SetItemText(const QString& key, const QString& text) override {
        const qsizetype i = keys.indexOf(key);
        if (i >= 0) texts[i] = text;
    }
    QString ItemImage(const QString&) const override { return {}; }
    void SetItemImage(const QString&, const QString&) override {}
    // A key that is not listed leaves the selection as it was.
    void SelectItem(const QString& key) override {
        if (keys.contains(key)) selected = key;
    }
    QString SelectedKey() const override { return selected; }
    void SetImageSource(const EngineIconList*) override {}

    QStringList keys, texts;
    QString selected;
};

}  // namespace kv

/*
 * Keeps the engine pictures in a vector addressed by 1-based index, with a key-to-index hash that
 * Add keeps current for appends and that other inserts and removals mark stale, so the next
 * IndexOf rebuilds it in one pass.
 */
#include "store/engine_icon_list.h"

namespace kv {

bool EngineIconList::Add(int index, const QString& key, const QImage& picture) {
    if (index < 1 || index > Count() + 1 || key.isEmpty() || picture.isNull() || Contains(key)) {
        return false;
    }
    images_.insert(images_.begin() + (index - 1), Image{key, picture});
    // Count() already includes the new image, so this holds only for an append: index 3 in a list
    // of 2 makes Count() 3.
    if (index == Count()) {
        indexByKey_.insert(key, index);
    } else {
        indexStale_ = true;
    }
    return true;
}

bool EngineIconList::Remove(int index) {
    if (index < 1 || index > Count()) return false;
    images_.erase(images_.begin() + (index - 1));
    indexStale_ = true;
    return true;
}

int EngineIconList::IndexOf(const QString& key) const {
    if (key.isEmpty()) return 0;
    if (indexStale_) {
        indexByKey_.clear();
        for (size_t i = 0; i < images_.size(); ++i)
            indexByKey_.insert(images_[i].key, static_cast<int>(i) + 1);
        indexStale_ = false;
    }
    return indexByKey_.value(key, 0);
}

QImage EngineIconList::Picture(const QString& key) const {
    return Picture(IndexOf(key));
}

QImage EngineIconList::Picture(int index) const {
    if (index < 1 || index > Count()) return {};
    return images_[index - 1].picture;
}

QString EngineIconList::Key(int index) const {
    if (index < 1 || index > Count()) return {};
    return images_[index - 1].key;
}

}  // namespace kv

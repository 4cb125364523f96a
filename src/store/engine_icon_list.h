#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <vector>

namespace kv {

// The application's one list of engine pictures. Each image has a 1-based index and a unique
// key (the engine key); items of the engine lists refer to images by key only.
class EngineIconList {
public:
    int Count() const { return static_cast<int>(images_.size()); }
    bool IsEmpty() const { return images_.empty(); }
    void Clear() {
        images_.clear();
        indexByKey_.clear();
    }

    // Inserts an image at `index` (1 to Count() + 1); the images from there on move up by one.
    // False, with nothing changed, for an index out of range, an empty or taken key, or a null
    // picture.
    bool Add(int index, const QString& key, const QImage& picture);
    // Removes the image at `index`; false when there is none.
    bool Remove(int index);

    // The index of the image with `key`, or 0 when there is none.
    int IndexOf(const QString& key) const;
    bool Contains(const QString& key) const { return IndexOf(key) != 0; }
    // A null image when there is no such image.
    QImage Picture(const QString& key) const;
    QImage Picture(int index) const;
    QString Key(int index) const;

private:
    struct Image {
        QString key;
        QImage picture;
    };
    std::vector<Image> images_;
    // Lists look every item's picture up by key; this keeps a filled list linear. Kept up to
    // date by appends and rebuilt after other changes when next needed.
    mutable QHash<QString, int> indexByKey_;
    mutable bool indexStale_ = false;
};

}  // namespace kv

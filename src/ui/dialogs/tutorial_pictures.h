#pragma once

#include <QWidget>

namespace kv {

// Drawings of the program's own windows for the tutorial pages, painted rather than shipped
// as bitmaps so that they follow the program's real pictures and the desktop's font.
class TutorialPicture : public QWidget {
    Q_OBJECT
public:
    enum class Kind { TrayArea, TrayMenu, SearchWindow, CaptureBrowser };

    explicit TutorialPicture(Kind kind, QWidget* parent = nullptr);

    Kind PictureKind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};

}  // namespace kv

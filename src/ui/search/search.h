#pragma once

#include "store/engine_list_view.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace kv {

class CommandButtonEx;
class EngineCombo;
class SearchFrame;
class SearchTextBox;

// The one-line search box: in a white rounded frame, the chosen engine's icon, the keyword field,
// a drop-down button that opens the engine list and a search button. Enter or the search button
// raises DoSearch. The engine list is an image combo lying behind the frame: only its drop-down
// list is ever seen. The box is always 22 pixels high.
class Search : public QWidget, public EngineListView {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;

    explicit Search(QWidget* parent = nullptr);
    ~Search() override;

    QString Text() const;
    void SetText(const QString& text);
    // Selects the whole keyword text.
    void SelectText();
    // Moves the keyboard focus into the keyword field.
    void FocusText();

    // The picture beside the keywords (the chosen engine's icon); null when none.
    QImage Image() const { return image_; }
    void SetImage(const QImage& picture);
    const EngineIconList* ImageList() const { return imageList_; }

    // Opens the engine list as the drop-down button does; the focus comes back to the keyword
    // field once the list has closed.
    void OpenEngineList();
    // Asks for the engine list's drop-down to open (on the next turn of the event loop).
    void DropDownList();
    bool IsListShown() const;

    // EngineListView: the engine list.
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
    void ClearImage() override { SetImage(QImage()); }

    // The parts, for the hosting window and for tests.
    QComboBox* ImageCombo() const;
    QLineEdit* TextBox() const;
    CommandButtonEx* SearchButton() const { return cbeSearch_; }
    CommandButtonEx* DropDownButton() const { return cbeDropDown_; }
    QLabel* Logo() const { return imgLogo_; }

    QSize sizeHint() const override;

signals:
    // Enter in the keyword field or a click on the search button: the keywords as they stood
    // (the field is emptied) and the key of the chosen engine (empty when none is chosen).
    void DoSearch(const QString& keywords, const QString& engineKey);
    // Escape in the keyword field.
    void EscapePressed();
    // The keyboard focus went from this control to something outside it, or to no widget.
    void FocusLeft();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void TakeTextAndSearch();
    void CheckDropDown();
    void SetEngineTabStop(bool tabStop);
    void OnEnginePicked(int index);
    void OnEngineChanged(int index);
    void OnEngineListFocusOut();
    void OnFocusChanged(QWidget* old, QWidget* now);
    bool Contains(const QWidget* widget) const;
    int IndexOf(const QString& key) const;
    void ShowItemImage(int index);
    // The attached icon list's picture for an image key; null when there is none.
    QImage PictureFor(const QString& imageKey) const;

    SearchFrame* pctBox_;
    QLabel* imgLogo_;
    SearchTextBox* txtText_;
    CommandButtonEx* cbeDropDown_;
    CommandButtonEx* cbeSearch_;
    EngineCombo* icbEngine_;
    QTimer* tmrCheck_;
    const EngineIconList* imageList_ = nullptr;
    QImage image_;
    bool dropDownPosted_ = false;
};

}  // namespace kv

#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace kv {

class CommandButtonEx;
class EngineCombo;
class EngineLists;
class SearchFrame;
class SearchTextBox;

// The one-line search box: in a white rounded frame, the chosen engine's icon, the keyword field,
// a drop-down button that opens the engine list and a search button. Enter or the search button
// raises DoSearch. The engine list is an image combo lying behind the frame: only its drop-down
// list is ever seen; it shows the engine model (EngineLists). The box is always 22 pixels high.
class Search : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;

    explicit Search(QWidget* parent = nullptr);
    ~Search() override;

    QString Text() const;
    void SetText(const QString& text);
    // Puts pasted text into the box: a keyword at its start does not choose an engine, since
    // only words the user types do.
    void PasteText(const QString& text);
    // Selects the whole keyword text.
    void SelectText();
    // Moves the keyboard focus into the keyword field.
    void FocusText();

    // The picture beside the keywords (the chosen engine's icon); null when none.
    QImage Image() const { return image_; }
    void SetImage(const QImage& picture);

    // Opens the engine list as the drop-down button does; the focus comes back to the keyword
    // field once the list has closed.
    void OpenEngineList();
    // Asks for the engine list's drop-down to open (on the next turn of the event loop).
    void DropDownList();
    bool IsListShown() const;

    // The engines the list shows (nullptr: none). The list follows the model's changes: the first
    // engine is chosen when the list gets its first rows, after a reset, and when the chosen
    // engine is removed; a move keeps the choice; the logo follows the chosen engine's picture.
    void SetEngines(EngineLists* engines);

    // The engine list, by engine key.
    QStringList ItemKeys() const;
    int ItemCount() const;
    QString ItemText(const QString& key) const;
    // The item's image key: its engine key when the engine has an icon, else empty.
    QString ItemImage(const QString& key) const;
    // Chooses the engine as another part of the program does (not a pick by the user); a key
    // the list does not hold changes nothing.
    void SelectItem(const QString& key);
    // The chosen engine's key; empty when none is chosen.
    QString SelectedKey() const;
    // Chooses the first engine (the lowest Order) as another part of the program does; the logo
    // follows even when it was chosen already.
    void ChooseFirst();
    // The engine the keyword at the start of the text chose ("w cats" with an engine whose
    // keyword is "w"); empty when the text starts with no keyword of an engine.
    QString KeywordKey() const { return keywordKey_; }

    // The parts, for the hosting window and for tests.
    QComboBox* ImageCombo() const;
    QLineEdit* TextBox() const;
    CommandButtonEx* SearchButton() const { return cbeSearch_; }
    CommandButtonEx* DropDownButton() const { return cbeDropDown_; }
    QLabel* Logo() const { return imgLogo_; }
    // The name of the engine a keyword chose, beside the logo; nullptr until a keyword is first
    // typed, hidden while none is in force.
    QLabel* KeywordEngineName() const { return lblKeywordEngine_; }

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
    // The item's picture; null when it has none.
    QImage PictureAt(int index) const;
    // Chooses row `index` (-1: none) as another part of the program does.
    void ChooseRow(int index);
    void BeforeRowsChange();
    void AfterRowsChange();
    void OnRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);
    // No engine has a picture any more: the logo cannot show one.
    void ClearLogoWithoutPictures();
    // An engine's keyword at the start of `text`, followed by a blank: the engine's key and where
    // the words after it begin (an empty key when there is none).
    struct KeywordUse {
        QString key;
        int wordsAt = 0;
    };
    KeywordUse KeywordIn(const QString& text) const;
    // Follows the text: a keyword at its start chooses its engine; the choice from before comes
    // back once the text no longer starts with it.
    void ApplyKeyword();
    // Gives back the choice from before the keyword.
    void EndKeyword();
    // A choice made by the program: the choice from before a keyword is this one from now on.
    void ForgetKeyword();
    // Shows the name of the engine the keyword chose, or hides it when none is in force.
    void ShowKeywordEngineName();

    SearchFrame* pctBox_;
    QLabel* imgLogo_;
    QLabel* lblKeywordEngine_ = nullptr;
    SearchTextBox* txtText_;
    CommandButtonEx* cbeDropDown_;
    CommandButtonEx* cbeSearch_;
    EngineCombo* icbEngine_;
    QTimer* tmrCheck_;
    QPointer<EngineLists> engines_;
    // The chosen engine's key, taken before the rows change.
    QString keyBeforeChange_;
    QImage image_;
    bool dropDownPosted_ = false;
    // The engine a keyword in the text chose, and the choice and the logo from before it.
    QString keywordKey_;
    QString keyBeforeKeyword_;
    QImage imageBeforeKeyword_;
    // The user picked an engine from the list while the text started with a keyword: the pick
    // stands until the text starts with no keyword.
    bool keywordDeclined_ = false;
};

}  // namespace kv

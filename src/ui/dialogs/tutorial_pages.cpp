/*
 * Builds the three tutorial pages as parentless widget trees that frmTutorial's stack adopts. Each
 * page is a white panel whose vertical layout holds headings, word-wrapped rich text and
 * TutorialPicture drawings. Small helpers make the headings, the numbered steps and the 16-pixel
 * pictures embedded in text. MakeTutorialPage is the only entry point and maps an index to a page
 * builder.
 */
#include "ui/dialogs/tutorial_pages.h"

#include "ui/dialogs/tutorial_pictures.h"
#include "ui/widgets/app_images.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kv {
namespace {

// Colours for page titles, section titles and step numbers, inserted into style sheets and rich
// text as they stand.
const char kHeadingColour[] = "#1a3fc0";
const char kSubHeadingColour[] = "#4a8ee0";
const char kStepColour[] = "#d01010";

// Headings are plain text, so a caption is never read as markup. The font is scaled from the
// label's default and made bold: 1.45 for page titles, 1.15 for section titles.
QLabel* Heading(const QString& text, const char* colour, double scale) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return label;
}

// Rich text, wrapped and top-aligned, so a label beside a picture starts level with it.
QLabel* Text(const QString& richText) {
    auto* label = new QLabel(richText);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Produces a bold, coloured number, two non-breaking spaces, then the text; the text is inserted
// as markup, not escaped.
QString Step(int number, const QString& text) {
    return QStringLiteral("<b style=\"color:%1\">%2</b>&nbsp;&nbsp;%3")
        .arg(QLatin1String(kStepColour))
        .arg(number)
        .arg(text);
}

// An application picture inside rich text, embedded so that the label needs no resources.
QString InlinePicture(int number) {
    // Renders the picture at 16 pixels as a PNG in memory, then wraps it in a base64 data URI that
    // the label's rich text shows inline.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    AppImagePixmap(number, 16).save(&buffer, "PNG");
    return QStringLiteral(
               "<img src=\"data:image/png;base64,%1\" width=\"16\" height=\"16\""
               " style=\"vertical-align: middle\">")
        .arg(QString::fromLatin1(png.toBase64()));
}

// The layout comes back through the pointer because the panel owns it. Margins are zero because
// frmTutorial's page area adds its own.
QWidget* NewPanel(QVBoxLayout** layout) {
    auto* panel = new QWidget;
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    *layout = new QVBoxLayout(panel);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(6);
    return panel;
}

QWidget* TrayPage() {
    QVBoxLayout* page = nullptr;
    QWidget* panel = NewPanel(&page);
    page->addWidget(Heading(QStringLiteral("Systray"), kHeadingColour, 1.45));

    page->addWidget(Heading(QStringLiteral("Systray Icon"), kSubHeadingColour, 1.15));
    auto* iconRow = new QHBoxLayout;
    // The picture keeps its own width and the text, with stretch 1, takes the rest of the row.
    iconRow->addWidget(new TutorialPicture(TutorialPicture::Kind::TrayArea), 0, Qt::AlignTop);
    iconRow->addWidget(
        Text(QStringLiteral("Korvalen lives in the notification area of your panel. Click its "
                            "icon to open the search window; right-click it for the menu.")),
        1);
    page->addLayout(iconRow);

    page->addWidget(Heading(QStringLiteral("Systray Popup Menu"), kSubHeadingColour, 1.15));
    auto* menuRow = new QHBoxLayout;
    menuRow->addWidget(new TutorialPicture(TutorialPicture::Kind::TrayMenu), 0, Qt::AlignTop);
    auto* items = new QGridLayout;
    items->setVerticalSpacing(3);
    // Each pair becomes one grid row: the bold name in column 0, kept on one line, and its wrapped
    // description in column 1, the only column that stretches.
    const QString lines[][2] = {
        {QStringLiteral("Show"), QStringLiteral("opens the search window.")},
        {QStringLiteral("Manage Searches..."),
         QStringLiteral("add, edit, remove and order searches.")},
        {QStringLiteral("Settings"), QStringLiteral("start-up, docking, auto-paste, hotkey.")},
        {QStringLiteral("Position"), QStringLiteral("where the window appears.")},
        {QStringLiteral("Help"), QStringLiteral("tutorial, support, updates.")},
        {QStringLiteral("Exit"), QStringLiteral("closes Korvalen.")},
    };
    int row = 0;
    for (const auto& line : lines) {
        QLabel* name = Text(QStringLiteral("<b>%1</b>").arg(line[0]));
        name->setWordWrap(false);
        items->addWidget(name, row, 0, Qt::AlignTop);
        items->addWidget(Text(line[1]), row, 1, Qt::AlignTop);
        ++row;
    }
    items->setColumnStretch(1, 1);
    menuRow->addLayout(items, 1);
    page->addLayout(menuRow);
    // The trailing stretch keeps the content at the top when the stack is taller than the page.
    page->addStretch(1);
    return panel;
}

QWidget* SearchWindowPage() {
    QVBoxLayout* page = nullptr;
    QWidget* panel = NewPanel(&page);
    page->addWidget(Heading(QStringLiteral("Search Window"), kHeadingColour, 1.45));

    page->addWidget(Heading(QStringLiteral("How to show search window"), kSubHeadingColour, 1.15));
    page->addWidget(Text(QStringLiteral(
        "Press <b>Ctrl+Alt+A</b> anywhere (or the hotkey you chose in Settings), click the "
        "Korvalen icon in the notification area, or choose <b>Show</b> from its menu.")));

    page->addWidget(Heading(QStringLiteral("The Search Window"), kSubHeadingColour, 1.15));
    // The picture is centred on its own row, between the heading and the numbered steps.
    page->addWidget(new TutorialPicture(TutorialPicture::Kind::SearchWindow), 0, Qt::AlignHCenter);
    page->addWidget(
        Text(Step(1, QStringLiteral("Type your keywords here.")) + QStringLiteral("<br>") +
             Step(2, QStringLiteral("Choose the search engine.")) + QStringLiteral("<br>") +
             Step(3, QStringLiteral("Search: the results open in your web browser."))));
    page->addWidget(Text(QStringLiteral(
        "<i><b>Tip:</b> press Enter to search and Esc to hide the window. The button at the "
        "right end pastes the clipboard's text.</i>")));
    page->addStretch(1);
    return panel;
}

QWidget* AddSearchPage() {
    QVBoxLayout* page = nullptr;
    QWidget* panel = NewPanel(&page);
    page->addWidget(Heading(QStringLiteral("Manage Searches..."), kHeadingColour, 1.45));

    page->addWidget(Heading(QStringLiteral("How to add a new search"), kSubHeadingColour, 1.15));
    // The three inline pictures fill %1 to %3 in order through a single multi-argument arg call.
    page->addWidget(Text(QStringLiteral("Right-click the %1 Korvalen icon, choose %2 <b>Manage "
                                        "Searches...</b> and click %3 <b>Add</b>.")
                             .arg(InlinePicture(kImgProgram), InlinePicture(kImgSearchManager),
                                  InlinePicture(kImgAddSearch))));
    auto* row = new QHBoxLayout;
    row->addWidget(new TutorialPicture(TutorialPicture::Kind::CaptureBrowser), 0, Qt::AlignTop);
    row->addWidget(
        Text(Step(1, QStringLiteral("Type the address of a site and press Enter.")) +
             QStringLiteral("<br>") +
             Step(2, QStringLiteral("Point at the box where you type search words: it is "
                                    "outlined yellow.")) +
             QStringLiteral("<br>") + Step(3, QStringLiteral("Click it: the outline turns red.")) +
             QStringLiteral("<br>") + Step(4, QStringLiteral("Check the name of the new search.")) +
             QStringLiteral("<br>") + Step(5, QStringLiteral("Press OK."))),
        1);
    page->addLayout(row);
    page->addStretch(1);
    return panel;
}

}  // namespace

// Indexes 0 to 2 each return a new page; any other index returns null.
QWidget* MakeTutorialPage(int index) {
    switch (index) {
        case 0:
            return TrayPage();
        case 1:
            return SearchWindowPage();
        case 2:
            return AddSearchPage();
        default:
            return nullptr;
    }
}

}  // namespace kv

/*
 * Builds the About dialog in code. A white band holds the program picture, name and version; a
 * line below holds the rights notice; a bottom row places a Contact group with two links beside a
 * Close button. Layouts size everything, then the window is fixed at the larger of the design size
 * and the layouts' hint and centred on the primary screen. ShowNew shows a box that deletes itself
 * when closed.
 */
#include "ui/dialogs/frm_about.h"

#include "platform/maker_addresses.h"
#include "ui/dialogs/fixed_dialog.h"
#include "ui/widgets/app_images.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kv {
namespace {

// This is the smallest the dialog may be; setFixedSize grows it to the layouts' size hint where
// the texts need more room.
constexpr QSize kDesignSize(257, 177);

QLabel* NewLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text, so a name or version is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Each link gets a caption to show, an address to open and the opener that opens it. For the web
// site, the caption and the address are the same text.
Link* NewContactLink(const QString& caption, const QString& address, const QString& name,
                     const LinkOpener& opener, QWidget* parent) {
    auto* link = new Link(parent);
    link->setObjectName(name);
    link->SetCaption(caption);
    link->SetAddress(address);
    link->SetOpener(opener);
    return link;
}

}  // namespace

frmAbout::frmAbout(LinkOpener opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Modeless, so the main window stays usable while the box is open.
    setModal(false);
    const QString product = QString::fromLatin1(kProductName);
    setWindowTitle(QStringLiteral("About ") + product);
    setWindowIcon(AppImage(kImgAbout));

    // White band with the product's picture, name and version.
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("lblBackground"));
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    // Without auto-fill, the palette's white Window colour is not painted behind the band.
    band->setAutoFillBackground(true);
    auto* imgIcon = new QLabel(band);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(AppImagePixmap(kImgProgram, 32));
    imgIcon->setFixedSize(32, 32);
    QLabel* lblProduct = NewLabel(product, QStringLiteral("lblProduct"), band);
    QFont productFont = lblProduct->font();
    productFont.setPointSizeF(13.5);
    productFont.setBold(true);
    lblProduct->setFont(productFont);
    QLabel* lblVersion = NewLabel(QStringLiteral("v") + QString::fromLatin1(kProductVersion),
                                  QStringLiteral("lblVersion"), band);
    lblVersion->setAlignment(Qt::AlignHCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(lblProduct);
    titles->addWidget(lblVersion, 0, Qt::AlignLeft);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(16, 16, 16, 12);
    bandLayout->setSpacing(8);
    bandLayout->addWidget(imgIcon, 0, Qt::AlignTop);
    bandLayout->addLayout(titles, 1);

    // Rights notice with the maker's name in bold.
    QLabel* lblRights1 =
        NewLabel(QStringLiteral("Copyright \u00A9 2024"), QStringLiteral("lblRights1"), this);
    QLabel* lblMaker = NewLabel(QStringLiteral("Ostrevane"), QStringLiteral("lblMaker"), this);
    QFont makerFont = lblMaker->font();
    makerFont.setBold(true);
    lblMaker->setFont(makerFont);
    QLabel* lblRights2 =
        NewLabel(QStringLiteral("All rights reserved."), QStringLiteral("lblRights2"), this);
    auto* rightsLine = new QHBoxLayout;
    rightsLine->setSpacing(6);
    rightsLine->addWidget(lblRights1);
    rightsLine->addWidget(lblMaker);
    rightsLine->addStretch(1);

    // Contact links.
    auto* fraContact = new QGroupBox(QStringLiteral("Contact"), this);
    fraContact->setObjectName(QStringLiteral("fraContact"));
    const QString website = MakerWebSite();
    Link* lnkWebsite =
        NewContactLink(website, website, QStringLiteral("lnkWebsite"), opener, fraContact);
    Link* lnkEmail = NewContactLink(SupportMail(), SupportMailLink(), QStringLiteral("lnkEmail"),
                                    opener, fraContact);
    auto* contactLayout = new QVBoxLayout(fraContact);
    contactLayout->setContentsMargins(8, 4, 8, 6);
    contactLayout->setSpacing(4);
    contactLayout->addWidget(lnkWebsite);
    contactLayout->addWidget(lnkEmail);

    auto* cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setMinimumSize(73, 25);
    // Default, so Enter closes the box through accept.
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(fraContact, 1);
    bottom->addWidget(cmdClose, 0, Qt::AlignBottom);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->setSpacing(4);
    body->addLayout(rightsLine);
    // The second rights line sits on its own row, indented 16 pixels under the first.
    auto* rightsLine2 = new QHBoxLayout;
    rightsLine2->setContentsMargins(16, 0, 0, 0);
    rightsLine2->addWidget(lblRights2);
    body->addLayout(rightsLine2);
    body->addLayout(bottom);

    auto* root = new QVBoxLayout(this);
    // The root has no margins, so the white band runs to the window's edges.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(band);
    root->addLayout(body);

    // expandedTo takes the larger width and the larger height separately: a hint of 240 by 190
    // gives 257 by 190.
    setFixedSize(kDesignSize.expandedTo(root->sizeHint()));
    // Without a primary screen, the dialog stays where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

frmAbout* frmAbout::ShowNew(LinkOpener opener, QWidget* parent) {
    auto* box = new frmAbout(std::move(opener), parent);
    // ShowOwnedDialog sets WA_DeleteOnClose, so the returned pointer is valid only until the user
    // closes the box.
    ShowOwnedDialog(box);
    return box;
}

}  // namespace kv

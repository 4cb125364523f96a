#include "ui/dialogs/frm_report_site.h"

#include "ui/dialogs/fixed_dialog.h"
#include "ui/dialogs/twips_layout.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/text_room.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace kv {
namespace {

// A fixed-size window that can be minimised but not maximised.
constexpr Qt::WindowFlags kReportWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

QLabel* NewLabel(const QString& text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

// The caption of a field the user may leave empty, with the italic "(Optional)" after it.
QLabel* NewOptionalCaption(const QString& text, const QRect& place, const QRect& notePlace,
                           QWidget* parent) {
    QLabel* caption = NewLabel(text, place, parent);
    QLabel* note = NewLabel(QStringLiteral("(Optional)"), notePlace, parent);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    font.setItalic(true);
    note->setFont(font);
    return caption;
}

// The light 3-D face that marks the address as given, not typed.
void PaintLightFace(QWidget* widget, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(role, palette.color(QPalette::Active, QPalette::Midlight));
    widget->setPalette(palette);
}

}  // namespace

frmReportSite::frmReportSite(ReportAction report, QWidget* parent)
    : QDialog(parent, kReportWindowFlags), report_(std::move(report)) {
    setObjectName(QStringLiteral("frmReportSite"));
    setModal(false);
    setWindowTitle(QStringLiteral("Report an incompatible website"));
    setWindowIcon(AppImage(kImgReport));
    const TwipsLayout twips(font());
    setFixedSize(twips.Size(4815, 3255));

    auto* fraFrame = new QGroupBox(this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    fraFrame->setGeometry(twips.Rect(120, 0, 4575, 2655));

    NewLabel(QStringLiteral("Send information to Ostrevane about an incompatible website"),
             twips.Rect(120, 240, 4335, 255), fraFrame);

    QLabel* addressCaption =
        NewLabel(QStringLiteral("&Website address:"), twips.Rect(120, 600, 1335, 255), fraFrame);
    auto* txtAddress = new QLineEdit(fraFrame);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    txtAddress->setGeometry(twips.Rect(1560, 600, 2895, 285));
    txtAddress->setEnabled(false);
    PaintLightFace(txtAddress, QPalette::Base);
    addressCaption->setBuddy(txtAddress);
    // The address is shown by a label over the box, so that a long one is cut, not scrolled.
    auto* addressBox = new QWidget(fraFrame);
    addressBox->setGeometry(twips.Rect(1590, 630, 2835, 225));
    lblAddress_ = NewLabel(QString(), twips.Rect(0, 0, 2835, 225), addressBox);
    lblAddress_->setObjectName(QStringLiteral("lblAddress"));
    lblAddress_->setEnabled(false);
    lblAddress_->setAutoFillBackground(true);
    PaintLightFace(lblAddress_, QPalette::Window);

    txtEmail_ = new QLineEdit(fraFrame);
    txtEmail_->setObjectName(QStringLiteral("txtEmail"));
    txtEmail_->setGeometry(twips.Rect(1560, 960, 2895, 285));
    NewOptionalCaption(QStringLiteral("&Email:"), twips.Rect(120, 960, 1335, 255),
                       twips.Rect(600, 960, 855, 255), fraFrame)
        ->setBuddy(txtEmail_);

    txtText_ = new QPlainTextEdit(fraFrame);
    txtText_->setObjectName(QStringLiteral("txtText"));
    txtText_->setGeometry(twips.Rect(120, 1680, 4335, 795));
    txtText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtText_->setTabChangesFocus(true);
    NewOptionalCaption(QStringLiteral("&Description:"), twips.Rect(120, 1320, 4335, 255),
                       twips.Rect(1080, 1320, 855, 255), fraFrame)
        ->setBuddy(txtText_);

    QPushButton* cmdReport = NewDialogButton(QStringLiteral("&Report"), QStringLiteral("cmdReport"),
                                             twips.Rect(2400, 2760, 1095, 375), this);
    cmdReport->setDefault(true);
    QPushButton* cmdCancel = NewDialogButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"),
                                             twips.Rect(3600, 2760, 1095, 375), this);
    connect(cmdReport, &QPushButton::clicked, this, &frmReportSite::Report);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(txtEmail_, txtText_);
    setTabOrder(txtText_, cmdReport);
    setTabOrder(cmdReport, cmdCancel);
    txtEmail_->installEventFilter(this);
    txtText_->installEventFilter(this);
    FitTexts(this);
    // The address lies over its box wherever making room for the texts moved or widened it.
    const int inset = twips.Pixels(30);
    addressBox->setGeometry(txtAddress->geometry().adjusted(inset, inset, -inset, -inset));
    lblAddress_->setGeometry(addressBox->rect());
    // Centred once: where the user moves it, it shows again.
    CenterOnScreen(this);
}

void frmReportSite::ShowMe(const QString& address) {
    address_ = address;
    lblAddress_->setText(address);
    lblAddress_->setToolTip(address);
    txtEmail_->clear();
    txtText_->clear();
    show();
    raise();
    activateWindow();
    txtEmail_->setFocus(Qt::OtherFocusReason);
}

void frmReportSite::Report() {
    // Handed on before closing: closing forgets the address.
    if (report_) report_(address_, txtEmail_->text(), txtText_->toPlainText());
    accept();
}

void frmReportSite::done(int result) {
    address_.clear();
    QDialog::done(result);
}

bool frmReportSite::eventFilter(QObject* watched, QEvent* event) {
    // Entering a field selects all of it, so typing replaces what was there. Deferred: a click
    // that brought the focus would otherwise put the cursor down and clear the selection.
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtEmail_) {
            QTimer::singleShot(0, txtEmail_, &QLineEdit::selectAll);
        } else if (watched == txtText_) {
            QTimer::singleShot(0, txtText_, &QPlainTextEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kv

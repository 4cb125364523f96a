#include "capture/frm_web_browser.h"

#include "capture/capture_bridge.h"
#include "capture/capture_page.h"
#include "capture/capture_request_guard.h"
#include "capture/engine_network.h"
#include "capture/page_click_watch.h"
#include "capture/page_memory_watch.h"
#include "exchange/site_search_offer.h"
#include "icons/engine_icon_panel.h"
#include "platform/capture_link/capture_log.h"
#include "platform/user_config.h"
#include "search/search_template.h"
#include "store/property_bag.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/link.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

// The resources of a static library are registered by hand, outside any namespace.
static void LoadCaptureResources() {
    Q_INIT_RESOURCE(capture_scripts);
}

namespace kv {
namespace {

constexpr int kMinimumWidth = 550;
constexpr int kMinimumHeight = 400;

const QUrl kStartPage(QStringLiteral("qrc:/korvalen/capture/start.html"));
const QUrl kBlank(QStringLiteral("about:blank"));

QUrl ConfiguredPage(ConfigKey key) {
    const QString text = UserConfig().Value(key);
    return text.isEmpty() ? kStartPage : frmWebBrowser::AddressFromText(text);
}

// The field records of a bag, as the capture script reads them.
QJsonArray RecordsOf(const cData& bag) {
    QJsonArray records;
    const int count = bag.GetData(QStringLiteral("Count"), QStringLiteral("0")).toInt();
    for (int i = 1; i <= count; ++i) {
        QJsonArray parts;
        for (const QString& part : bag.GetData(QString::number(i)).split(QChar(u'\0')))
            parts.append(part);
        records.append(parts);
    }
    return records;
}

}  // namespace

frmWebBrowser::frmWebBrowser(QWidget* parent) : QWidget(parent) {
    LoadCaptureResources();
    setObjectName(QStringLiteral("frmWebBrowser"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(760, 560);
    messageBox_ = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        // Shown over the window without waiting for it: the memory watch, the page dialogs'
        // end and the tray program's messages go on while the user reads it.
        auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    BuildControls();
    ConnectIconPanel();
    quickHelp_ = new InfoTip(this);

    ConnectCaptureTimer();
    watch_ = new PageMemoryWatch(webBrowser_, this);
    connect(watch_, &PageMemoryWatch::PageStopped, this, [this](const QString& text) {
        // The page's processes have ended: a blank page takes its place before the user is
        // told, however long the message then stays open.
        SetCaption(false);
        if (captureMode_ == kCapturing) {
            Fail(QMessageBox::Warning, text + QStringLiteral(" Nothing was stored."),
                 AfterFailure::ShowBlank);
        } else {
            ReplacePage();
            messageBox_(QMessageBox::Warning, QStringLiteral("Korvalen"), text);
        }
        statusText_->setText(text);
    });
    connect(watch_, &PageMemoryWatch::LoadGivenUp, this, [this](const QString& text) {
        SetCaption(false);
        statusText_->setText(text);
    });

    skipBlankPage_ = true;
    webBrowser_->setUrl(kBlank);
}

frmWebBrowser::~frmWebBrowser() {
    if (captureMode_ == kCapturing && !prompted_) QApplication::restoreOverrideCursor();
    // A window that goes mid-capture leaves the engine's proxy open for whatever comes next.
    if (captureMode_ == kCapturing) {
        if (EngineNetwork* network = EngineNetwork::Current()) network->Open();
    }
    // The pages go before the profiles they use (children of the window) and the view that
    // shows them.
    webBrowser_->setPage(nullptr);
    delete std::exchange(page_, nullptr);
    const QList<CapturePage*> retired = std::exchange(retiredPages_, {});
    for (CapturePage* page : retired) disconnect(page, nullptr, this, nullptr);
    qDeleteAll(retired);
}

void frmWebBrowser::BuildControls() {
    fraName_ = new QGroupBox(QStringLiteral("Search"), this);
    auto* lblName = new QLabel(QStringLiteral("&Name:"), fraName_);
    txtName_ = new QLineEdit(fraName_);
    txtName_->setObjectName(QStringLiteral("txtName"));
    lblName->setBuddy(txtName_);
    auto* nameRow = new QHBoxLayout(fraName_);
    nameRow->addWidget(lblName);
    nameRow->addWidget(txtName_, 1);
    BuildSiteSearchButton(nameRow);

    fraIcon_ = new QGroupBox(QStringLiteral("Icon"), this);
    imgIcon_ = new QLabel(fraIcon_);
    imgIcon_->setFixedSize(16, 16);
    cmdWebIcon_ = new QPushButton(QStringLiteral("&Web icon"), fraIcon_);
    cmdBrowse_ = new QPushButton(QStringLiteral("&Select icon..."), fraIcon_);
    cmdClear_ = new QPushButton(QStringLiteral("&Clear icon"), fraIcon_);
    cmdWebIcon_->setEnabled(false);
    cmdClear_->setEnabled(false);
    auto* iconRow = new QHBoxLayout(fraIcon_);
    iconRow->addWidget(imgIcon_);
    iconRow->addWidget(cmdWebIcon_);
    iconRow->addWidget(cmdBrowse_);
    iconRow->addWidget(cmdClear_);
    fraIcon_->adjustSize();

    fraWebBrowser_ = new QGroupBox(QStringLiteral("WebBrowser"), this);
    coolBar_ = new QWidget(fraWebBrowser_);
    toolbar_ = new QToolBar(coolBar_);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle* style = this->style();
    auto addButton = [this, style](const QString& caption, QStyle::StandardPixmap pixmap,
                                   auto handler) {
        QAction* action = toolbar_->addAction(style->standardIcon(pixmap), caption);
        action->setObjectName(caption.toLower());
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    addButton(QStringLiteral("Back"), QStyle::SP_ArrowBack,
              [this] { webBrowser_->triggerPageAction(QWebEnginePage::Back); });
    addButton(QStringLiteral("Forward"), QStyle::SP_ArrowForward,
              [this] { webBrowser_->triggerPageAction(QWebEnginePage::Forward); });
    addButton(QStringLiteral("Stop"), QStyle::SP_BrowserStop,
              [this] { webBrowser_->triggerPageAction(QWebEnginePage::Stop); });
    addButton(QStringLiteral("Refresh"), QStyle::SP_BrowserReload, [this] { Refresh(); });
    addButton(QStringLiteral("Home"), QStyle::SP_DirHomeIcon, [this] { Navigate(HomePage()); });
    toolbar_->addSeparator();
    addButton(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView,
              [this] { Navigate(SearchPage()); });
    addButton(QStringLiteral("Help"), QStyle::SP_DialogHelpButton, [this] { Help(); });

    pctURL_ = new QWidget(coolBar_);
    auto* lblAddress = new QLabel(QStringLiteral("Address:"), pctURL_);
    cmbURL_ = new QComboBox(pctURL_);
    cmbURL_->setObjectName(QStringLiteral("cmbURL"));
    cmbURL_->setEditable(true);
    cmbURL_->setInsertPolicy(QComboBox::NoInsert);
    cmdGo_ = new QPushButton(QStringLiteral("&Go"), pctURL_);
    auto* addressRow = new QHBoxLayout(pctURL_);
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->addWidget(lblAddress);
    addressRow->addWidget(cmbURL_, 1);
    addressRow->addSpacing(4);
    addressRow->addWidget(cmdGo_);
    auto* coolLayout = new QVBoxLayout(coolBar_);
    coolLayout->setContentsMargins(0, 0, 0, 0);
    coolLayout->addWidget(toolbar_);
    coolLayout->addWidget(pctURL_);
    connect(cmbURL_->lineEdit(), &QLineEdit::returnPressed, this, &frmWebBrowser::GoToTypedAddress);
    connect(cmbURL_, &QComboBox::activated, this, [this](int index) {
        cmbURL_->setEditText(cmbURL_->itemText(index));
        GoToTypedAddress();
    });
    connect(cmdGo_, &QPushButton::clicked, this, &frmWebBrowser::GoToTypedAddress);

    webBrowser_ = new QWebEngineView(fraWebBrowser_);
    // Only the capture script's world has the channel: page scripts cannot reach the window. The
    // script runs in the top frame alone and reaches the frames of the page's origin itself.
    bridge_ = new CaptureBridge(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("bridge"), bridge_);
    connect(bridge_, &CaptureBridge::FieldChosen, this, [this] {
        if (captureMode_ == kBrowsing) cmdOk_->setEnabled(true);
    });
    connect(bridge_, &CaptureBridge::ForeignFrameHovered, this,
            &frmWebBrowser::ForeignFrameHovered);
    // The view's own clicks, which no page can make up, whichever page it shows.
    connect(new PageClickWatch(webBrowser_), &PageClickWatch::LeftPressed, this,
            &frmWebBrowser::OpenFrameAt);
    // Off the record: cookies, caches, storage and service workers live in memory, and go with
    // the profile, which the next opening of the window does not share.
    profile_ = new QWebEngineProfile(this);
    SetUpPage(profile_);
    BuildStatusAndButtons();
}

void frmWebBrowser::BuildStatusAndButtons() {
    statusBar_ = new QStatusBar(this);
    statusText_ = new QLabel(statusBar_);
    statusText_->setObjectName(QStringLiteral("Status"));
    pgbStatus_ = new QProgressBar(statusBar_);
    pgbStatus_->setRange(0, 100);
    pgbStatus_->setValue(1);
    pgbStatus_->setTextVisible(false);
    pgbStatus_->setMaximumWidth(160);
    pgbStatus_->hide();
    statusBar_->addWidget(statusText_, 1);
    statusBar_->addPermanentWidget(pgbStatus_);

    lnkReport_ = new Link(this);
    lnkReport_->SetCaption(QStringLiteral("Report incompatible website"));
    lnkReport_->setEnabled(false);
    connect(lnkReport_, &Link::GoToURL, this, [this](QString&, bool& cancel) {
        cancel = true;
        if (reporter_) reporter_(page_->url().toString(QUrl::FullyEncoded));
    });

    cmdOk_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk_->setDefault(true);
    cmdOk_->setEnabled(false);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(cmdOk_, &QPushButton::clicked, this, &frmWebBrowser::Capture);
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        // During a capture, Cancel gives the capture up: the page that saw the probe is ended
        // and opened anew, with nothing of the capture in it.
        if (captureMode_ == kCapturing) {
            qCInfo(lcCapture) << "the user gave the capture up";
            EndCapture();
            ReplacePage();
            ReopenCapturedPage();
            return;
        }
        close();
    });

    for (QWidget* box :
         {static_cast<QWidget*>(txtName_), static_cast<QWidget*>(cmbURL_->lineEdit())})
        box->installEventFilter(this);
}

void frmWebBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void frmWebBrowser::LayoutControls() {
    if (isMinimized()) return;
    const int w = width();
    const int h = height();
    const int statusHeight = statusBar_->sizeHint().height();
    const int iconWidth = fraIcon_->sizeHint().width();
    const int nameHeight = 57;
    fraName_->setGeometry(8, 8, w - 24 - iconWidth, nameHeight);
    fraIcon_->setGeometry(fraName_->x() + fraName_->width() + 8, 8, iconWidth, nameHeight);
    const int browserTop = 73;
    const int browserHeight = h - 131 - statusHeight + 22;
    fraWebBrowser_->setGeometry(8, browserTop, w - 16, browserHeight);
    const int coolHeight = coolBar_->sizeHint().height();
    coolBar_->setGeometry(8, 16, fraWebBrowser_->width() - 16, coolHeight);
    webBrowser_->setGeometry(8, 16 + coolHeight + 8, coolBar_->width(),
                             fraWebBrowser_->height() - coolHeight - 32);
    const int buttonsTop = browserTop + browserHeight + 8;
    const QSize button = cmdCancel_->sizeHint().expandedTo(QSize(75, 25));
    cmdCancel_->setGeometry(w - 8 - button.width(), buttonsTop, button.width(), button.height());
    cmdOk_->setGeometry(cmdCancel_->x() - 8 - button.width(), buttonsTop, button.width(),
                        button.height());
    lnkReport_->move(8, browserTop + browserHeight + 16);
    statusBar_->setGeometry(0, h - statusHeight, w, statusHeight);
}

QUrl frmWebBrowser::HomePage() {
    return ConfiguredPage(ConfigKey::CaptureHomePage);
}

QUrl frmWebBrowser::SearchPage() {
    return ConfiguredPage(ConfigKey::CaptureSearchPage);
}

QUrl frmWebBrowser::AddressFromText(const QString& text) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return {};
    static const QStringList kKeptSchemes = {QStringLiteral("about:"), QStringLiteral("qrc:"),
                                             QStringLiteral("file:"), QStringLiteral("data:")};
    for (const QString& scheme : kKeptSchemes)
        if (typed.startsWith(scheme, Qt::CaseInsensitive)) return QUrl(typed);
    if (typed.contains(QLatin1String("://"))) return QUrl::fromUserInput(typed);
    // A bare host is meant as the site on the secure web.
    return QUrl::fromUserInput(QStringLiteral("https://") + typed);
}

void frmWebBrowser::AddEngine() {
    ClearMe();
    iconPanel_->StartAdd();
    addMode_ = true;
    engineId_ = 0;
    savedData2_.clear();
    setWindowTitle(QStringLiteral("Add Search"));
    setWindowIcon(AppImage(kImgAddSearch));
    txtName_->setText(QStringLiteral("My new search engine"));
    // The page loads while the window is being mapped, not after.
    Navigate(HomePage());
    ShowWindow();
}

void frmWebBrowser::EditEngine(int id, const QString& name, const QString& data2,
                               const QString& icon) {
    ClearMe();
    setWindowTitle(QStringLiteral("Edit Search"));
    setWindowIcon(AppImage(kImgEditSearch));
    addMode_ = false;
    engineId_ = id;
    savedData2_ = data2;
    txtName_->setText(name);
    iconPanel_->StartEdit(icon);
    const QString address = DecodeFormData(data2).GetData(QStringLiteral("URL"));
    // An engine without a page of its own (a default one) opens the start page.
    Navigate(address.isEmpty() ? HomePage() : QUrl(address));
    ShowWindow();
}

void frmWebBrowser::ShowWindow() {
    // Where the user left it: in this process, or as the last process kept it.
    if (!placed_) {
        placed_ = true;
        RestoreWindowState();
    }
    show();
    raise();
    activateWindow();
}

void frmWebBrowser::ClearMe() {
    // An Add or Edit may come from the manager while a capture runs: that capture is given
    // up, and the window must not stay frozen for the next one.
    if (captureMode_ == kCapturing)
        qCInfo(lcCapture) << "a capture under way was given up for the next search";
    // The page is ended, never asked whether it may go: no handler of it runs, none of its
    // dialogs stays, and it does not go on hidden.
    const bool capturing = captureMode_ == kCapturing;
    EndCapture();
    pendingAddress_.clear();
    deferredLoadStarting_ = false;
    // Nothing a site stored in this opening reaches the next: the next page has a profile of its
    // own. A process that is ending needs none.
    if (capturing || pageShown_ || profileUsed_ || page_->InDialog())
        ReplacePage(profileUsed_ && !exiting_ ? NextProfile::kFreshProfile
                                              : NextProfile::kSameProfile);
    awaitingStore_ = false;
    pgbStatus_->setValue(1);
    pgbStatus_->hide();
    iconPanel_->Reset();
    quickHelp_->HideTip();
    cmdOk_->setEnabled(false);
    lnkReport_->setEnabled(false);
    skipBlankPage_ = true;
    cmbURL_->setEditText(QString());
    statusText_->clear();
}

void frmWebBrowser::ShowStatus(const QString& text) {
    statusText_->setText(text.trimmed());
}

void frmWebBrowser::Navigate(const QUrl& address) {
    if (!address.isValid()) return;
    skipBlankPage_ = false;
    pageShown_ = true;
    profileUsed_ = true;
    // Until the earlier profiles have gone, the engine's proxy refuses every connection.
    const EngineNetwork* network = EngineNetwork::Current();
    if (!oldProfiles_.isEmpty() && network && network->IsFiltering()) {
        qCDebug(lcCapture) << "the page waits for the window's earlier profile to go:" << address;
        pendingAddress_ = address;
        // Shown as loading from now on, as it will be once it goes.
        SetCaption(true);
        return;
    }
    pendingAddress_.clear();
    page_->setUrl(address);
}

void frmWebBrowser::GoToTypedAddress() {
    cmbURL_->lineEdit()->selectAll();
    // Enter on a listed address reaches here twice, as the box's activation and as Enter:
    // both asks, made in one event, give one navigation.
    if (goPending_) return;
    goPending_ = true;
    QTimer::singleShot(0, this, [this] {
        goPending_ = false;
        Navigate(AddressFromText(cmbURL_->currentText()));
    });
}

void frmWebBrowser::Refresh() {
    page_->triggerAction(QWebEnginePage::Stop);
    cmbURL_->setEditText(page_->url().toString());
    GoToTypedAddress();
}

void frmWebBrowser::Help() {
    // The tray program's one tutorial, not a second one in this process.
    if (helper_) helper_();
}

void frmWebBrowser::SetCaption(bool loading) {
    QString caption = addMode_ ? QStringLiteral("Add Search") : QStringLiteral("Edit Search");
    if (loading) caption += QStringLiteral(" (Loading...)");
    setWindowTitle(caption);
}

void frmWebBrowser::LoadStarted() {
    deferredLoadStarting_ = false;
    if (captureMode_ == kCapturing) return;
    ++pageSerial_;
    if (page_->requestedUrl() != kBlank) pageShown_ = profileUsed_ = true;
    siteSearch_->PageLeft();
    // The page is going away, and with it the chosen field and the report's subject.
    cmdOk_->setEnabled(false);
    lnkReport_->setEnabled(false);
    if (page_->requestedUrl() != kBlank) iconPanel_->NavigationStarted();
    if (skipBlankPage_ && page_->requestedUrl() == kBlank) return;
    SetCaption(true);
}

void frmWebBrowser::UrlChanged(const QUrl& url) {
    if (url == kBlank || url.isEmpty()) return;
    // What a page does with its address while it sends the probe is not the user's visit.
    if (captureMode_ == kCapturing) return;
    const QString address = url.toString();
    // The newest visit goes to the end; the oldest leaves a full list.
    const int listed = cmbURL_->findText(address, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0) cmbURL_->removeItem(listed);
    while (cmbURL_->count() >= kHistoryLength) cmbURL_->removeItem(0);
    cmbURL_->addItem(address);
    // The page shown is the history's current entry. The box also reports an activation when
    // it loses focus holding a listed address other than its current one: that would be the
    // user clicking into the page, loading it again under the mouse.
    cmbURL_->setCurrentIndex(cmbURL_->count() - 1);
    cmbURL_->setEditText(address);
}

void frmWebBrowser::LoadFinished(bool ok) {
    pgbStatus_->setValue(1);
    pgbStatus_->hide();
    // The blank page's end, reported after the page that waited for it was asked for.
    if (deferredLoadStarting_) return;
    if (captureMode_ == kCapturing) return;
    if (page_->url() == kBlank) {
        skipBlankPage_ = false;
        return;
    }
    if (!ok) qCInfo(lcCapture) << "the page did not load:" << page_->url();
    // Only a site has a name to propose; the built-in start page is not one.
    const bool site = page_->url().scheme() == QLatin1String("http") ||
                      page_->url().scheme() == QLatin1String("https");
    // A page opened again after a capture keeps the name the user gave.
    const bool reopened = !reopenedUrl_.isEmpty() && page_->url() == reopenedUrl_;
    reopenedUrl_.clear();
    if (addMode_ && site && !reopened) txtName_->setText(NameFromURL(page_->url().toString()));
    if (!addMode_) RestoreFormState();
    LookUpWebIcon();
    LookUpSiteSearch();
    lnkReport_->setEnabled(true);
    ShowQuickHelp();
    SetCaption(false);
}

void frmWebBrowser::RestoreFormState() {
    const cData bag = DecodeFormData(savedData2_);
    // Engines captured before field paths were kept are found by their names alone.
    const QJsonArray path =
        QJsonDocument::fromJson(bag.GetData(QLatin1String(kFieldPathKey)).toUtf8()).array();
    const QJsonArray arguments{bag.GetData(QStringLiteral("FormName")),
                               bag.GetData(QStringLiteral("InputName")), RecordsOf(bag), path};
    const QString call =
        QStringLiteral("window.kvCapture && kvCapture.restore.apply(null, %1)")
            .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    // The chosen field also tells the window through the channel, which a page may not have
    // set up yet when it completes.
    QPointer<frmWebBrowser> self(this);
    const int page = pageSerial_;
    page_->runJavaScript(call, QWebEngineScript::ApplicationWorld,
                         [self, page](const QVariant& chosen) {
                             if (self && chosen.toBool() && self->captureMode_ == kBrowsing &&
                                 self->pageSerial_ == page)
                                 self->cmdOk_->setEnabled(true);
                         });
}

void frmWebBrowser::closeEvent(QCloseEvent* event) {
    if (captureMode_ == kCapturing && awaitingStore_) {
        // The engine is on its way to the store; the window closes once it is stored.
        event->ignore();
        return;
    }
    ClearMe();
    SaveWindowState();
    if (exiting_) {
        event->accept();
    } else {
        event->ignore();
        hide();
    }
    emit Closed();
}

void frmWebBrowser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        page_->triggerAction(QWebEnginePage::Stop);
        return;
    }
    if (event->key() == Qt::Key_F5) {
        Refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmWebBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kv

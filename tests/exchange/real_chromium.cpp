#include "exchange/real_chromium.h"

#include "exchange/browser_fixtures.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

namespace kvtest {
namespace {

constexpr int kStepTimeoutMs = 20000;
// Port 9 (discard) has no server here: a page Chromium opens fails at once, and its address
// stays to be read.
constexpr int kClosedPort = 9;

// The settings page is built of nested shadow roots; this finds elements through all of them.
const QString kDeepQuery = QStringLiteral(R"(
function deepAll(root, selector, found = []) {
  root.querySelectorAll(selector).forEach(e => found.push(e));
  root.querySelectorAll('*').forEach(e => { if (e.shadowRoot) deepAll(e.shadowRoot, selector, found); });
  return found;
}
function engineEntry(name) {
  return deepAll(document, 'settings-search-engine-entry').find(e => e.engine.name === name);
}
)");

// An extension whose page searches the words after its "#" with the default engine, in the same
// tab: Chromium builds the address as for words typed into its address bar.
const char kManifest[] =
    R"({"manifest_version": 3, "name": "search probe", "version": "1", "permissions": ["search"]})";
const char kSearchPage[] = R"(<!DOCTYPE html><script src="search.js"></script>)";
const char kSearchScript[] =
    R"(chrome.search.query({text: decodeURIComponent(location.hash.slice(1)), disposition: "CURRENT_TAB"});)";

// Chromium names an unpacked extension after its folder: the first 128 bits of the SHA-256 of
// the path, each hex digit written as a letter from "a".
QString UnpackedExtensionId(const QString& folder) {
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(folder).canonicalFilePath().toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .left(16)
                                .toHex();
    QString id;
    for (const char digit : hash) id += QChar('a' + QByteArray(1, digit).toInt(nullptr, 16));
    return id;
}

// `text` as a script's string literal.
QString JsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Waits until `script` gives an element and hands its reference back (empty on time-out).
QString WaitForElement(ChromeDriver& chromium, const QString& script) {
    QString element;
    // A time-out leaves the reference empty, which the caller reports.
    (void)QTest::qWaitFor(
        [&] {
            element = chromium.Element(kDeepQuery + script);
            return !element.isEmpty();
        },
        kStepTimeoutMs);
    return element;
}

// Clicks the element once nothing lies over it: a dialog that is still fading in or out takes
// the click for itself, and the driver says so instead of clicking.
bool ClickWhenFree(ChromeDriver& chromium, const QString& element) {
    return QTest::qWaitFor([&] { return chromium.Click(element); }, kStepTimeoutMs);
}

}  // namespace

bool RealChromium::Installed() {
    return ChromeDriver::IsInstalled();
}

RealChromium::RealChromium(const QString& userDataFolder) {
    const QString extension = TempHome::Current().Root() + "/chromium-search-probe";
    QDir().mkpath(extension);
    WriteBytes(extension + "/manifest.json", kManifest);
    WriteBytes(extension + "/search.html", kSearchPage);
    WriteBytes(extension + "/search.js", kSearchScript);
    extensionId_ = UnpackedExtensionId(extension);
    driver_ = std::make_unique<ChromeDriver>(
        userDataFolder, kClosedPort, ChromeDriver::PageLoad::Wait,
        QStringList{"--disable-features=DisableLoadExtensionCommandLineSwitch",
                    "--load-extension=" + extension});
}

bool RealChromium::OpenSettings() {
    const QString page = QStringLiteral("chrome://settings/searchEngines");
    if (driver_->Address() != page && !driver_->Open(page)) {
        error_ = "the search engine settings did not open: " + driver_->LastError();
        return false;
    }
    return true;
}

bool RealChromium::AddSiteSearch(const ChromiumSiteSearch& search) {
    if (!OpenSettings()) return false;
    ChromeDriver& chromium = *driver_;
    const QString add = WaitForElement(chromium,
                                       "const b = deepAll(document, '#addSearchEngine')[0];"
                                       "if (b) b.scrollIntoView({block: 'center'}); return b;");
    if (add.isEmpty() || !ClickWhenFree(chromium, add)) {
        error_ = "no Add button for site searches: " + chromium.LastError();
        return false;
    }
    const QList<std::pair<QString, QString>> fields{
        {"searchEngine", search.name}, {"keyword", search.keyword}, {"queryUrl", search.address}};
    for (const auto& [id, text] : fields) {
        const QString field =
            WaitForElement(chromium, QStringLiteral("const f = deepAll(document, 'cr-input#%1')[0];"
                                                    "return f && f.inputElement;")
                                         .arg(id));
        if (field.isEmpty() || !chromium.Type(field, text)) {
            error_ = "no field " + id + " in the dialog: " + chromium.LastError();
            return false;
        }
    }
    // The dialog's button is enabled once the page has checked the three fields.
    const QString save = WaitForElement(chromium,
                                        "const b = deepAll(document, '#actionButton')[0];"
                                        "return b && !b.disabled ? b : null;");
    if (save.isEmpty() || !ClickWhenFree(chromium, save)) {
        error_ = "the dialog did not take " + search.name + ": " + chromium.LastError();
        return false;
    }
    const bool listed = QTest::qWaitFor(
        [&] {
            return chromium.Text(kDeepQuery + QStringLiteral("return engineEntry(%1) ? 'yes' : '';")
                                                  .arg(JsonString(search.name))) == "yes";
        },
        kStepTimeoutMs);
    if (!listed) error_ = search.name + " did not appear among the site searches";
    return listed;
}

std::optional<QString> RealChromium::Search(const QString& name, const QString& words) {
    if (!OpenSettings()) return std::nullopt;
    ChromeDriver& chromium = *driver_;
    // The entry's own "Make default" item, whose menu only hides it; asked again until the
    // list, built after the page, shows the engine as the default.
    const QString makeDefault =
        kDeepQuery + QStringLiteral(
                         "const e = engineEntry(%1); if (!e) return '';"
                         "if (e.engine.default) return 'yes';"
                         "e.shadowRoot.querySelector('#makeDefault').click(); return '';")
                         .arg(JsonString(name));
    const bool isDefault =
        QTest::qWaitFor([&] { return chromium.Text(makeDefault) == "yes"; }, kStepTimeoutMs);
    if (!isDefault) {
        error_ = name + " did not become the default engine: " + chromium.LastError();
        return std::nullopt;
    }
    const QString probe = "chrome-extension://" + extensionId_ + "/search.html#" +
                          QString::fromLatin1(QUrl::toPercentEncoding(words));
    chromium.Open(probe);
    const QString opened = chromium.WaitForAddressOtherThan(probe, kStepTimeoutMs);
    if (opened.isEmpty() || opened.startsWith("chrome")) {
        error_ = "Chromium searched nothing (at " + chromium.Address() + ")";
        return std::nullopt;
    }
    return opened;
}

bool RealChromium::SetInputEncoding(const QString& userDataFolder, const QString& keyword,
                                    const QString& charset, QString* error) {
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(userDataFolder + "/Default/Web Data");
    bool done = false;
    sqlite3_stmt* update = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "UPDATE keywords SET input_encodings = ? WHERE keyword = ?", -1,
                           &update, nullptr) == SQLITE_OK) {
        const QByteArray charsetText = charset.toUtf8();
        const QByteArray keywordText = keyword.toUtf8();
        sqlite3_bind_text(update, 1, charsetText.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, keywordText.constData(), -1, SQLITE_TRANSIENT);
        done = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    if (!done) *error = "no site search " + keyword + ": " + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(update);
    sqlite3_close(db);
    return done;
}

}  // namespace kvtest

/*
 * Stored engines are written out as OpenSearch description files, one per engine, into a folder.
 * ExportOpenSearchFiles returns the written paths and the errors for engines it could not write,
 * each error led by the engine's name. Reading a written file back through
 * ReadOpenSearchDescriptionFile and ToEngineFields must give the same fields. The tests also check
 * SafeFileName's output, that no existing file is overwritten, and that the files pass a separate
 * XML parser run with python3.
 */
#include "exchange/opensearch_export.h"

#include "exchange/foreign_engine.h"
#include "exchange/opensearch_description.h"
#include "search/search_dispatch.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using kv::EngineFields;
using kv::ForeignEngine;

// Every pixel of the gradient differs, so the byte-for-byte icon comparison after a round trip
// catches any change to the picture.
QByteArray GradientPng() {
    QImage picture(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setPixelColor(x, y, QColor(x * 16, y * 16, 99));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

QString ExportFolder() {
    const QString folder = kvtest::TempHome::Current().Root() + "/export";
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(folder);
    return folder;
}

TEST(OpenSearchExportTest, ExportedEnginesReadBackAsTheSameRows) {
    // The engines are a GET engine with an icon, a GET engine with a charset, and a POST engine
    // with markup and quotes in its name and values, the words in the middle of a value, and an
    // empty value.
    const ForeignEngine engines[] = {
        {.name = "Wiki",
         .address = "https://wiki.example/w?search={searchTerms}&x=1",
         .iconFile = GradientPng()},
        {.name = "Поиск 1251",
         .address = "http://poisk.example/?q={searchTerms}",
         .charset = "windows-1251"},
        {.name = "Shop <&> \"quoted\" 'single'",
         .address = "https://shop.example/find?from=os&a=b",
         .post = true,
         .params = {{"sort", "price & <asc>"}, {"q", "pre {searchTerms} post"}, {"empty", ""}},
         .charset = "windows-1251",
         .iconFile = GradientPng()},
    };
    std::vector<EngineFields> rows;
    for (const ForeignEngine& engine : engines) rows.push_back(kv::ToEngineFields(engine, {}));

    const kv::OpenSearchExport exported = kv::ExportOpenSearchFiles(rows, ExportFolder());
    EXPECT_EQ(exported.errors, QStringList());
    ASSERT_EQ(exported.written.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        QString error;
        const auto read = kv::ReadOpenSearchDescriptionFile(exported.written[qsizetype(i)], &error);
        ASSERT_TRUE(read) << error.toStdString();
        const EngineFields back = kv::ToEngineFields(*read, "no icon");
        EXPECT_EQ(back.name, rows[i].name);
        EXPECT_EQ(back.data1, rows[i].data1);
        EXPECT_EQ(back.data2, rows[i].data2);
        EXPECT_EQ(back.postMethod, rows[i].postMethod);
        // An engine exported without an icon reads back with none, so ToEngineFields gives the "no
        // icon" fallback.
        EXPECT_EQ(back.icon, rows[i].icon.isEmpty() ? "no icon" : rows[i].icon);
    }
}

TEST(OpenSearchExportTest, EnginesThatCannotBeGivenBackAreReported) {
    const EngineFields good = kv::ToEngineFields(
        {.name = "Good", .address = "https://good.example/?q={searchTerms}"}, {});
    // These rows are built directly rather than through ToEngineFields, so they can hold what it
    // would refuse.
    const auto row = [](const QString& name, const QString& data1, bool post) {
        EngineFields fields;
        fields.name = name;
        fields.data1 = data1;
        fields.postMethod = post;
        return fields;
    };
    // The bad rows have an address with no placeholder, a file address, a POST page without a
    // form, and a stored address with a literal {language} beside the placeholder.
    const std::vector<EngineFields> rows = {
        row("NoWords", "https://a.example/", false),
        row("Local", QString("file:///tmp/%1").arg(kv::kQueryPlaceholder), false),
        row("BadPage", "<html>no form here</html>", true),
        row("Braces", QString("https://a.example/?l={language}&q=%1").arg(kv::kQueryPlaceholder),
            false),
        good,
    };
    const kv::OpenSearchExport exported = kv::ExportOpenSearchFiles(rows, ExportFolder());
    // Only the good row is written. The errors come in row order, each led by the name and ": ".
    ASSERT_EQ(exported.written.size(), 1);
    EXPECT_TRUE(exported.written[0].endsWith("/Good.xml"));
    ASSERT_EQ(exported.errors.size(), 4);
    EXPECT_TRUE(exported.errors[0].startsWith("NoWords: ")) << exported.errors[0].toStdString();
    EXPECT_TRUE(exported.errors[1].startsWith("Local: "));
    EXPECT_TRUE(exported.errors[2].startsWith("BadPage: "));
    EXPECT_TRUE(exported.errors[3].startsWith("Braces: "));
}

TEST(OpenSearchExportTest, FileNamesAreSafeAndNothingIsOverwritten) {
    const struct {
        QString name, file;
    } names[] = {{"a/b\\c", "a_b_c"},
                 {"../../etc/passwd", "_.._etc_passwd"},
                 {"  ", "search"},
                 {"..", "search"},
                 {"Ünï Cødé (2)", "Ünï Cødé (2)"},
                 {"tab\there:*?", "tab_here___"}};
    // Slashes, backslashes, tabs and wildcard characters become "_". Leading dots and spaces go,
    // so "../../x" begins "_..", and a name left empty becomes "search". Other Unicode is kept,
    // and 300 characters are cut to 100.
    for (const auto& n : names) EXPECT_EQ(kv::SafeFileName(n.name), n.file) << n.name.toStdString();
    EXPECT_EQ(kv::SafeFileName(QString(300, 'x')).size(), 100);

    const QString folder = ExportFolder();
    QFile existing(folder + "/Site.xml");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();
    const EngineFields site = kv::ToEngineFields(
        {.name = "Site", .address = "https://site.example/?q={searchTerms}"}, {});
    // Site.xml already exists, so the two same-named engines get " (2)" and " (3)", and the user's
    // file keeps its content.
    const kv::OpenSearchExport exported = kv::ExportOpenSearchFiles({site, site}, folder);
    EXPECT_EQ(exported.written, QStringList({folder + "/Site (2).xml", folder + "/Site (3).xml"}));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "the user's own file");
}

// Checked by a parser that is not ours: Python's, against OpenSearch 1.1's rules.
const char kValidator[] = R"(
import sys, xml.etree.ElementTree as ET
ns = '{http://a9.com/-/spec/opensearch/1.1/}'
for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    assert root.tag == ns + 'OpenSearchDescription', root.tag
    short = root.find(ns + 'ShortName').text
    description = root.find(ns + 'Description').text
    assert 0 < len(short) <= 16, short
    assert 0 < len(description) <= 1024, description
    long = root.find(ns + 'LongName')
    assert long is None or len(long.text) <= 48, long.text
    url = root.find(ns + 'Url')
    assert url.get('type') == 'text/html' and url.get('template'), url.attrib
    print(short + '|' + (long.text if long is not None else '') + '|' + description)
)";

TEST(OpenSearchExportTest, ExportedFilesAreValidOpenSearchAndKeepTheWholeName) {
    // The names are 4, 16 and 17 characters long, plus one over 48. The expected output shows that
    // ShortName is cut to 16 characters and LongName appears only for names over 16, cut to 48.
    // Description holds the whole name.
    const QString longName = "A search engine with a name far longer than forty-eight characters";
    const QStringList names{"Wiki", "Exactly sixteen!", "Seventeen letters", longName};
    std::vector<EngineFields> rows;
    for (const QString& name : names)
        rows.push_back(kv::ToEngineFields(
            {.name = name, .address = "https://a.example/?q={searchTerms}"}, {}));
    const kv::OpenSearchExport exported = kv::ExportOpenSearchFiles(rows, ExportFolder());
    ASSERT_EQ(exported.written.size(), names.size());

    QProcess python;
    // python3 must be on the PATH. The written paths follow the script as its arguments.
    python.start("python3", QStringList{"-c", kValidator} + exported.written);
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Wiki||Wiki", "Exactly sixteen!||Exactly sixteen!",
                           "Seventeen letter|Seventeen letters|Seventeen letters",
                           "A search engine |" + longName.left(48) + "|" + longName}));

    // Even though ShortName and LongName are cut, every name must read back whole.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto read = kv::ReadOpenSearchDescriptionFile(exported.written[i], nullptr);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, names[i]);
    }
}

}  // namespace

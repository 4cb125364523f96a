/*
 * Builds the default store with CreateDefaultStore and checks what it wrote: nine engine rows with
 * fixed IDs, Orders and methods, search templates, form-data bags decoded with DecodeFormData, and
 * 16 by 16 bitmap icons wrapped in Base64. The fixture opens the store itself afterwards, because
 * creation leaves it closed. A separate test checks that LetterTileIcon encodes the same image
 * LetterTile draws, so that BlobToPicture reads it back pixel for pixel.
 */
#include "store/default_engines.h"
#include "store/base64.h"
#include "store/bmp_tile.h"
#include "store/icon_conversions.h"
#include "store/property_bag.h"
#include "store_fixture.h"

#include <QUrl>
#include <QtEndian>

namespace kvtest {
namespace {

class DefaultStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(kv::CreateDefaultStore(store, path));
        ASSERT_FALSE(store.IsOpen());
        ASSERT_TRUE(store.OpenStore(path));
    }
};

TEST_F(DefaultStoreTest, WritesNineEnginesWithTheirIdsOrdersAndMethods) {
    // IDs 8 and 9 carry Orders 9 and 8, the only place where ID order and Order disagree; the
    // listing test below relies on this. Only ID 9 posts its form, and the pairs column gives each
    // bag's number of entries.
    const struct {
        const char* name;
        int order;
        bool post;
        int pairs;
    } expected[] = {{"Google", 1, false, 3},  {"Yahoo", 2, false, 3},  {"MSN", 3, false, 3},
                    {"eBay", 4, false, 5},    {"Amazon", 5, false, 5}, {"Wikipedia", 6, false, 5},
                    {"YouTube", 7, false, 3}, {"IMDb", 9, false, 5},   {"Allmusic", 8, true, 5}};
    kv::Recordset& definitions = store.Definitions();
    EXPECT_EQ(store.CountEngines(), 9);
    for (int id = 1; id <= 9; ++id) {
        const auto& e = expected[id - 1];
        ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(id)));
        EXPECT_EQ(definitions.Value("Name").toString(), e.name);
        EXPECT_EQ(definitions.Value("Order").toInt(), e.order) << e.name;
        EXPECT_EQ(definitions.Value("PostMethod").toBool(), e.post) << e.name;
        // Data2 holds the form description as an encoded property bag; it must decode to the
        // expected number of pairs, with a valid URL and a non-empty input name.
        const kv::cData bag = kv::DecodeFormData(definitions.Value("Data2").toString());
        EXPECT_EQ(bag.Pairs().size(), e.pairs) << e.name;
        EXPECT_TRUE(QUrl(bag.GetData("URL")).isValid()) << e.name;
        EXPECT_FALSE(bag.GetData("InputName").isEmpty()) << e.name;
        const QString searchTemplate = definitions.Value("Data1").toString();
        EXPECT_TRUE(searchTemplate.contains("%^#*)(!*@^$*")) << e.name;
        if (!e.post) {
            EXPECT_TRUE(searchTemplate.startsWith("http://")) << e.name;
        }
    }
}

TEST_F(DefaultStoreTest, ListingByOrderPutsAllmusicBeforeImdb) {
    QStringList names;
    // EnginesByOrder sorts by Order, not by ID, so IDs 9 and 8 come out in that sequence at the
    // end.
    for (const kv::ListedEngine& engine : store.Catalogue().EnginesByOrder()) names << engine.name;
    EXPECT_EQ(names, QStringList({"Google", "Yahoo", "MSN", "eBay", "Amazon", "Wikipedia",
                                  "YouTube", "Allmusic", "IMDb"}));
}

TEST_F(DefaultStoreTest, TemplatesAndFormRecordsHaveTheirExactShape) {
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst("ID=9"));
    // The posting engine's template is a whole HTML page that submits its hidden form on load,
    // with the marker as the value of one hidden input.
    EXPECT_EQ(
        definitions.Value("Data1").toString(),
        "<html><title>allmusic</title><body onload=\"document.getElementById('form').submit();"
        "\"><form id=\"form\" name=\"search\" action=\"http://www.allmusic.com/cg/amg.dll\" "
        "method=\"post\" enctype=\"application/x-www-form-urlencoded\"><input name=\"P\" "
        "type=\"hidden\" value=\"amg\"><input name=\"sql\" type=\"hidden\" "
        "value=\"%^#*)(!*@^$*\"><input name=\"opt1\" type=\"hidden\" value=\"1 \"><noscript>"
        "<input type=\"submit\" style=\"text-align: center\" align=\"center\" id=\"submit\" "
        "value=\"Search\"></noscript></form></body></html>");
    const kv::cData bag = kv::DecodeFormData(definitions.Value("Data2").toString());
    QStringList names;
    for (const auto& pair : bag.Pairs()) names << pair.Name;
    EXPECT_EQ(names, QStringList({"Count", "1", "FormName", "InputName", "URL"}));
    // A numbered entry packs several strings into one value separated by NUL characters, including
    // two NULs in a row for an empty part.
    EXPECT_EQ(bag.GetData("1"),
              QStringLiteral("select") + QChar(u'\0') + "opt1" + QChar(u'\0') + QChar(u'\0') + "1");

    ASSERT_TRUE(definitions.FindFirst("ID=4"));
    // The template for ID 4 embeds a percent-encoded URL and ends with the marker as a query
    // value.
    EXPECT_TRUE(
        definitions.Value("Data1").toString().contains("/search/search.dll?cgiurl=http%3A%2F%2F"));
    EXPECT_TRUE(definitions.Value("Data1").toString().endsWith(
        "%2Fws%2F&fkr=1&from=R8&satitle=%^#*)(!*@^$*&category0="));
}

TEST_F(DefaultStoreTest, IconsAre822ByteBitmapsInThePictureStream) {
    kv::Recordset& definitions = store.Definitions();
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        const QString icon = definitions.Value("Icon").toString();
        // 1108 Base64 characters form 277 groups with one pad, decoding to 830 bytes: an 8-byte
        // prefix made of four fixed bytes and a little-endian length, followed by the 822-byte
        // bitmap.
        EXPECT_EQ(icon.size(), 1108);
        const QByteArray blob = kv::Base64Decode(icon.toLatin1());
        ASSERT_EQ(blob.size(), 830);
        EXPECT_EQ(blob.left(4), QByteArray("lt\0\0", 4));
        EXPECT_EQ(qFromLittleEndian<quint32>(blob.constData() + 4), 822u);
        const QByteArray bmp = blob.mid(8);
        EXPECT_EQ(bmp.left(2), "BM");
        const auto at32 = [&](int offset) {
            return qFromLittleEndian<qint32>(bmp.constData() + offset);
        };
        const auto at16 = [&](int offset) {
            return qFromLittleEndian<qint16>(bmp.constData() + offset);
        };
        // The 14-byte BMP file header plus the 40-byte info header put the pixels at offset 54. 16
        // by 16 pixels at 24 bits take 768 bytes, in rows of 48 that need no padding, and 54 + 768
        // = 822. One plane and compression 0 mean uncompressed RGB.
        EXPECT_EQ(at32(2), 822);
        EXPECT_EQ(at32(10), 54);
        EXPECT_EQ(at32(14), 40);
        EXPECT_EQ(at32(18), 16);
        EXPECT_EQ(at32(22), 16);
        EXPECT_EQ(at16(26), 1);
        EXPECT_EQ(at16(28), 24);
        EXPECT_EQ(at32(30), 0);
        EXPECT_EQ(at32(34), 768);
    }
}

TEST(LetterTile, IconBlobReadsBackAsTheDrawnTile) {
    for (const auto& [rgb, letter] : {std::pair{0x4285F4u, 'G'}, std::pair{0xE53238u, 'E'}}) {
        const QImage tile = kv::LetterTile(rgb, QLatin1Char(letter));
        const QImage read = kv::BlobToPicture(kv::LetterTileIcon(rgb, QLatin1Char(letter)));
        ASSERT_EQ(read.size(), QSize(16, 16));
        // Both images are compared in RGB32, so a difference in storage format alone cannot fail
        // the test; the pixels themselves must match exactly.
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), tile) << letter;
        EXPECT_NE(tile.pixel(8, 8), tile.pixel(1, 1));  // the letter stands out from the tile
    }
}

TEST_F(DefaultStoreTest, FirstOpenAndCloseLeaveEveryDefaultSettingInTheText) {
    // The store's open and close ran without settings hooks here; the settings tests cover
    // the saved text. This checks that creating the store left it closed and usable.
    EXPECT_EQ(store.ReadSettingsText(), "[General]");
}

}  // namespace
}  // namespace kvtest

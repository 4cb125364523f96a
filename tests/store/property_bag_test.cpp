/*
 * Tests cData, a bag of name-value pairs, through its Base64 text form (Data) and the wrapped form
 * from EncodeFormData and DecodeFormData. Pairs keep insertion order, names are case-sensitive,
 * and any malformed text leaves the bag empty. BagText builds raw text from chosen little-endian
 * header values and tail bytes, to reach each way a decode can fail.
 */
#include "store/property_bag.h"
#include "store/base64.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Writes each header value as four little-endian bytes, appends the tail and Base64-encodes the
// lot. For example, {1, 2} plus "ab" is one pair's count, name length and name, with no value yet.
QString BagText(std::initializer_list<qint32> header, const QByteArray& tail = {}) {
    QByteArray bytes;
    for (qint32 value : header) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }
    return QString::fromLatin1(Base64Encode(bytes + tail));
}

TEST(PropertyBag, SerialisesTheWorkedExampleExactly) {
    cData bag;
    bag.SetData(QStringLiteral("InputName"), QStringLiteral("q"));
    // The text form is fixed: a pair count, then each name and each value as a 32-bit length
    // followed by its bytes.
    EXPECT_EQ(bag.Data(), QStringLiteral("AQAAAAkAAABJbnB1dE5hbWUBAAAAcQ=="));
    EXPECT_EQ(EncodeFormData(bag), QStringLiteral("QVFBQUFBa0FBQUJKYm5CMWRFNWhiV1VCQUFBQWNRPT0="));
}

TEST(PropertyBag, SetDataKeepsFirstPlaceAndNamesAreCaseSensitive) {
    cData bag;
    bag.SetData("URL", "a");
    bag.SetData("url", "b");
    // Setting an existing name replaces its value in place, so "URL" stays first.
    bag.SetData("URL", "c");
    ASSERT_EQ(bag.Pairs().size(), 2);
    EXPECT_EQ(bag.Pairs()[0].Name, "URL");
    EXPECT_EQ(bag.Pairs()[0].Value, "c");
    EXPECT_EQ(bag.GetData("url"), "b");
    // The second argument is returned when no name matches exactly.
    EXPECT_EQ(bag.GetData("Url", "0"), "0");
    EXPECT_TRUE(bag.GetData("missing").isNull());
}

TEST(PropertyBag, RoundTripsPairsWithNulsAndNonAsciiInOrder) {
    cData bag;
    // Embedded and consecutive NULs, CJK and Cyrillic text and an empty value must all come back
    // unchanged and in order.
    bag.SetData(
        "1", QStringLiteral("select") + QChar(u'\0') + "s" + QChar(u'\0') + QChar(u'\0') + "all");
    bag.SetData("FormName", QStringLiteral("日本 ж é"));
    bag.SetData("Empty", "");
    cData copy = DecodeFormData(EncodeFormData(bag));
    ASSERT_EQ(copy.Pairs().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.Pairs()[i].Name, bag.Pairs()[i].Name);
        EXPECT_EQ(copy.Pairs()[i].Value, bag.Pairs()[i].Value);
    }
}

TEST(PropertyBag, EmptyBagAndEmptyTextMatch) {
    cData bag;
    EXPECT_TRUE(bag.Data().isEmpty());
    bag.SetData("a", "b");
    // Setting empty text clears pairs set earlier.
    bag.Data(QString());
    EXPECT_TRUE(bag.Pairs().isEmpty());
}

TEST(PropertyBag, MalformedTextGivesAnEmptyBag) {
    const QByteArray name("ab");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"not Base64", QStringLiteral("AQAA!AAA")},
        {"too short", QString::fromLatin1(Base64Encode(QByteArray("\x01\0\0\0", 4)))},
        {"count zero", BagText({0, 0})},
        {"count negative", BagText({-1, 0})},
        {"name length negative", BagText({1, -5}, name)},
        {"name runs past the end", BagText({1, 50}, name)},
        {"value length missing", BagText({1, 2}, name)},
        {"value runs past the end", BagText({1, 2}, name + QByteArray("\x09\0\0\0x", 5))},
        {"count larger than the pairs", BagText({2, 2}, name + QByteArray("\x01\0\0\0x", 5))},
        {"huge count", BagText({0x7fffffff, 2}, name + QByteArray("\x01\0\0\0x", 5))},
    };
    // A count of zero is refused like the other bad headers, and a count of 0x7fffffff with one
    // pair present must fail on the pairs that are not there.
    for (const auto& c : cases) {
        cData bag;
        // A stale pair shows that bad text empties the bag rather than leaving it as it was.
        bag.SetData("stale", "x");
        bag.Data(c.text);
        EXPECT_TRUE(bag.Pairs().isEmpty()) << c.what;
    }
}

}  // namespace
}  // namespace kv

/*
 * Exercises the padded Base64 codec and its UTF-8 text wrappers. The tests cover round trips of
 * zero to four bytes and of binary data, long output with no line breaks, an empty result for
 * malformed input, and padding that applies per group.
 */
#include "store/base64.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const struct {
        QByteArray plain, encoded;
    } cases[] = {{"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
                 {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {QByteArray("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded) << c.plain.toHex().constData();
        EXPECT_EQ(Base64Decode(c.encoded), c.plain) << c.encoded.constData();
    }
}

TEST(Base64, LongOutputHasNoLineBreaks) {
    // 3000 bytes form 1000 groups of three, each encoded as four characters, so the output is 4000
    // characters long.
    const QByteArray encoded = Base64Encode(QByteArray(3000, 'x'));
    EXPECT_EQ(encoded.size(), 4000);
    EXPECT_FALSE(encoded.contains('\n'));
}

TEST(Base64, RejectsBadLengthAndForeignCharacters) {
    // The bad inputs are a length that is not a multiple of four, an embedded newline, a character
    // outside the alphabet, a space and a single character; each must give an empty result.
    for (const QByteArray& bad : {QByteArray("YWJjZA"), QByteArray("YWJj\nZA="), QByteArray("YW!j"),
                                  QByteArray("YW j"), QByteArray("Y")}) {
        EXPECT_TRUE(Base64Decode(bad).isEmpty()) << bad.constData();
    }
}

TEST(Base64, PaddingShortensEachGroupWhereverItStands) {
    // Each four-character group is decoded on its own, so padding in the middle shortens only its
    // own group. The leftover bits of "YW==" are dropped to give "a", while a group with fewer
    // than two data characters is rejected.
    EXPECT_EQ(Base64Decode("YQ==YQ=="), QByteArray("aa"));
    EXPECT_EQ(Base64Decode("YW=="), QByteArray("a"));
    EXPECT_TRUE(Base64Decode("Y===").isEmpty());
    EXPECT_TRUE(Base64Decode("====").isEmpty());
}

TEST(Base64, TextFormUsesUtf8) {
    // "é" is two bytes in UTF-8, which encode to three characters and one pad.
    EXPECT_EQ(Base64EncodeText(QStringLiteral("é")), QStringLiteral("w6k="));
    EXPECT_EQ(Base64DecodeText(QStringLiteral("w6k=")), QStringLiteral("é"));
}

}  // namespace
}  // namespace kv

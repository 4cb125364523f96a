/*
 * Tests IniText, an in-memory INI text read without case and written back with CRLF line ends, and
 * the number helpers built on its strings. ReadString trims values and cuts them at 255
 * characters. ParseIniNumber reads a number from the start of the text, rounds fractions and gives
 * 0 on overflow or when there are no digits. ReadIniNumber gives the default only for a missing
 * key.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(IniText, ReadsSectionsAndKeysWithoutCaseAndTrimsValues) {
    // Sections and keys match without case, lines may end in CRLF or LF, and blanks around the key
    // and the value are dropped.
    const IniText ini(QStringLiteral(
        "[General]\r\n[hotkey]\r\n  virtualkey =  66 \r\nOther=x\n[Metrics]\nfrmSearchWidth=300"));
    EXPECT_EQ(ini.ReadString("Hotkey", "VirtualKey", "65"), "66");
    EXPECT_EQ(ini.ReadString("Metrics", "frmSearchWidth", "225"), "300");
    EXPECT_EQ(ini.ReadString("Metrics", "Missing", "209"), "209");
    EXPECT_EQ(ini.ReadString("Missing", "VirtualKey", "65"), "65");
}

TEST(IniText, LinesEndInCrLfLfOrCrAlone) {
    // "\r\r\n" and "\n\r" are each two line ends, so each leaves a blank line; Text writes every
    // end as CRLF and ends the last line with one.
    const IniText ini(QStringLiteral("[S]\rA=1\r\r\nB=2\n\rC=3\r\n\nD=4"));
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "2");
    EXPECT_EQ(ini.ReadString("S", "C", ""), "3");
    EXPECT_EQ(ini.ReadString("S", "D", ""), "4");
    // Blank lines stay where they were, and one line break at the end makes no empty line.
    EXPECT_EQ(ini.Text(), "[S]\r\nA=1\r\n\r\nB=2\r\n\r\nC=3\r\n\r\nD=4\r\n");
    EXPECT_EQ(IniText(QStringLiteral("[S]\nA=1\n")).Text(), "[S]\r\nA=1\r\n");
    EXPECT_EQ(IniText(QString()).Text(), "");
}

TEST(IniText, WritesKeysAtTheEndOfTheirSectionInFirstAppearanceOrder) {
    IniText ini;
    ini.WriteString("A", "one", "1");
    ini.WriteString("B", "two", "2");
    ini.WriteString("A", "three", "3");
    // "a" and "ONE" find section A and key one; the key's value and spelling are replaced where it
    // stands, while the section keeps "A".
    ini.WriteString("a", "ONE", "-1");
    EXPECT_EQ(ini.Text(), "[A]\r\nONE=-1\r\nthree=3\r\n[B]\r\ntwo=2\r\n");
}

TEST(IniText, ValuesAreReadUpTo255Characters) {
    const QString longValue(300, QLatin1Char('7'));
    const IniText ini("[S]\r\nK=" + longValue + "\r\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), longValue.left(255));
    // The 255 digits that are read overflow 32 bits, so the number is 0 and not the default 5.
    EXPECT_EQ(ReadIniNumber(ini, "S", "K", 5), 0);  // 255 digits do not fit 32 bits
}

TEST(IniText, NumbersAreReadFromTheStartOfTheText) {
    const struct {
        const char* text;
        qint32 number;
    } cases[] = {{"42", 42},
                 {"  -300", -300},
                 {"+7", 7},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"2.5", 2},
                 {"3.5", 4},
                 {"-2.5", -2},
                 {"1e3", 1000},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", 0},
                 {"0x10", 0},
                 {"٣", 0},
                 // A point needs digits on one side; an exponent without digits is not read.
                 {"5.", 5},
                 {".5", 0},
                 {"+.6", 1},
                 {"-.6", -1},
                 {".", 0},
                 {"-", 0},
                 {"+-1", 0},
                 {"1.5e1", 15},
                 {"2E+2", 200},
                 {"25e-1", 2},
                 {"7e", 7},
                 {"7e+", 7},
                 {"7ee2", 7},
                 {"1e999", 0},
                 // Only ASCII blanks come before the number.
                 {" \t\v\f\r\n8", 8},
                 {"\u00a08", 0},
                 {"\u30009", 0},
                 {"9 1", 9}};
    // Halves round to even: "2.5" gives 2, "3.5" gives 4, and "25e-1" is 2.5 after the exponent,
    // so 2; values outside the 32-bit range, hex and non-ASCII digits give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(IniText, MissingKeysGiveTheDefaultButEmptyValuesGiveZero) {
    IniText ini(QStringLiteral("[S]\r\nEmpty=\r\n"));
    EXPECT_EQ(ReadIniNumber(ini, "S", "Missing", 65), 65);
    // A key present with an empty value reads as 0, not the default.
    EXPECT_EQ(ReadIniNumber(ini, "S", "Empty", 65), 0);
    // The number is written as text and reads back as the same value.
    WriteIniNumber(ini, "S", "Negative", -300);
    EXPECT_EQ(ReadIniNumber(ini, "S", "Negative", 0), -300);
}

}  // namespace
}  // namespace kv

/*
 * Tests the platform file helpers against the per-test temporary home that TempHome provides. The
 * helpers covered are temporary file creation with its permissions, extension parsing, adding and
 * stripping quotes, folder creation, UTF-8 text round trips, deletion and existence checks. The
 * pure string functions are driven by tables of input and expected output. Every other test works
 * on real files under TempHome::Current().Root(), so no test touches the user's own folders.
 */
#include "platform/file_helpers.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Two calls in a row must give two different files, each created right away and empty, not just a
// name.
TEST(NewTempFileNameTest, CreatesDistinctEmptyPrivateFilesWithPrefixInTempFolder) {
    const QString first = NewTempFileName();
    const QString second = NewTempFileName();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile()) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        // Every name must begin with "$KV" and end with ".tmp".
        EXPECT_TRUE(info.fileName().startsWith("$KV")) << path.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(".tmp")) << path.toStdString();
        // Both sides are made absolute, so the file must sit directly in the temporary folder that
        // TempHome set up.
        EXPECT_EQ(info.absolutePath(),
                  QFileInfo(kvtest::TempHome::Current().TempDir()).absoluteFilePath());
        // Masking out the group and other read and write bits must leave nothing: only the owner
        // may read or write the file.
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
        EXPECT_TRUE(info.permissions().testFlag(QFileDevice::ReadOwner));
        EXPECT_TRUE(info.permissions().testFlag(QFileDevice::WriteOwner));
    }
}

// A folder that does not exist is not created; the helper gives an empty name instead.
TEST(NewTempFileNameTest, EmptyWhenTheFolderIsMissing) {
    EXPECT_TRUE(
        NewTempFileNameIn(kvtest::TempHome::Current().Root() + "/missing", ".tmp").isEmpty());
}

// The extension is the text after the last dot, at most seven characters. "a.1234567" gives
// "1234567", but "a.12345678" gives nothing. A trailing dot or no dot gives nothing, and
// "archive.tar.gz" gives only "gz".
TEST(FileExtensionTest, Table) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/home/u/icons/icon.ico", "ico"},
        {"/x/a.longextension", ""},
        {"/x/noextension", ""},
        {"/x/file.", ""},
        {"/x/a.1234567", "1234567"},
        {"/x/a.12345678", ""},
        {"/x/archive.tar.gz", "gz"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension))
            << c.path;
    }
}

// AddQuotes trims blanks and leaves exactly one quote at each end: a missing end is added and an
// existing one kept. An empty text comes back as a single quote character.
TEST(QuotesTest, AddQuotesTable) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"\"/opt/x y/b\"", "\"/opt/x y/b\""}, {"/opt/x y/b", "\"/opt/x y/b\""},
        {"  /opt/b  ", "\"/opt/b\""},         {"\"/opt/b", "\"/opt/b\""},
        {"/opt/b\"", "\"/opt/b\""},           {"", "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddQuotes(QString::fromUtf8(c.text)), QString::fromUtf8(c.quoted)) << c.text;
    }
}

// A leading and a trailing quote are each removed on their own, so half-quoted paths work too, and
// a lone quote becomes empty.
TEST(QuotesTest, StripQuotesTable) {
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"\"/opt/x y/b\"", "/opt/x y/b"},
        {"\"/opt/b", "/opt/b"},
        {"/opt/b\"", "/opt/b"},
        {"/opt/b", "/opt/b"},
        {"\"", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripQuotes(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped)) << c.text;
    }
}

TEST(EnsureFileFolderTest, MakesFoldersAndLeavesAnEmptyFile) {
    const QString path = kvtest::TempHome::Current().Root() + "/a/b c/d/store.kvd";
    // The path is passed in quotes and has a blank in "b c", so quotes must be stripped before the
    // three folders are made.
    ASSERT_TRUE(EnsureFileFolder("\"" + path + "\""));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // An existing file is emptied.
    ASSERT_TRUE(WriteTextFile(path, "old content"));
    // Calling it on a file that already has content truncates the file to zero bytes.
    ASSERT_TRUE(EnsureFileFolder(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(EnsureFileFolderTest, FalseWhenAFolderCannotBeMade) {
    const QString blocker = kvtest::TempHome::Current().Root() + "/plain-file";
    ASSERT_TRUE(WriteTextFile(blocker, "x"));
    // A plain file stands where a folder is needed, so the folder cannot be made. An empty path
    // fails as well.
    EXPECT_FALSE(EnsureFileFolder(blocker + "/sub/file.kvd"));
    EXPECT_FALSE(EnsureFileFolder(""));
}

TEST(TextFileTest, RoundTripsUtf8AndReadsMissingAsEmpty) {
    const QString path = kvtest::TempHome::Current().Root() + "/text.txt";
    // A quote, an ampersand, letters outside ASCII and a CRLF line end: any change of encoding or
    // line ends would break the comparison.
    const QString text = QString::fromUtf8("a\"b & é ж 日本\r\nline");
    ASSERT_TRUE(WriteTextFile(path, text));
    EXPECT_EQ(ReadTextFile(path), text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());  // no byte-order mark or terminator added
    // A file that does not exist reads as empty text rather than failing.
    EXPECT_EQ(ReadTextFile(path + ".missing"), QString());
}

TEST(DeleteFileTest, RemovesQuotedPathAndIgnoresMissing) {
    const QString path = NewTempFileName();
    ASSERT_TRUE(FileExists(path));
    // Quotes around the path are accepted here as well.
    DeleteFile("\"" + path + "\"");
    EXPECT_FALSE(FileExists(path));
    DeleteFile(path);  // a second time: nothing happens
    // An empty path never counts as existing.
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists(kvtest::TempHome::Current().Root()));  // folders count
}

}  // namespace
}  // namespace kv

#pragma once

// Browser profiles as the browsers write them, made in the test's home.
#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace kvtest {

void WriteBytes(const QString& path, const QByteArray& bytes);

// A Firefox profile folder named `folder` under `root` (relative to the home), listed in the
// root's profiles.ini as `name`; returns the profile's path.
QString AddFirefoxProfile(const QString& root, const QString& folder, const QString& name);
// search.json.mozlz4 holding these engines, compressed as Firefox does.
void WriteFirefoxSearchSettings(const QString& profile, const QJsonArray& engines);
QJsonArray FirefoxEngines();

struct KeywordBookmark {
    QString keyword, url, title, postData;
};
void WritePlaces(const QString& path, const QList<KeywordBookmark>& bookmarks);

struct SiteSearch {
    QString name, url, inputEncodings, postParams, faviconUrl{};
    // The shortcut typed before the words; Chromium gives every site search one.
    QString keyword = QStringLiteral("k");
};
// A Chromium-family "Web Data" file holding these site searches.
void WriteWebData(const QString& path, const QList<SiteSearch>& searches);

// A tiny PNG as a data: address.
QString PngDataUrl(int size);

}  // namespace kvtest

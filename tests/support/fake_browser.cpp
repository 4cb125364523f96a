#include "support/fake_browser.h"

#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace kvtest {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0) {
        qFatal("FakeBrowser: cannot write %s", qPrintable(path));
    }
}

// Appends "argument<TAB>copy" per argument. Each line is one small append, so lines of
// browsers started at the same time never mix.
const char kScript[] = R"sh(#!/bin/bash
dir=%1
for arg in "$@"; do
    file=""
    case "$arg" in
        file://*) file="${arg#file://}"; file="$(printf '%b' "${file//%/\\x}")" ;;
        /*) file="$arg" ;;
    esac
    copy=""
    if [[ -n "$file" && "$file" == *.html && -f "$file" ]]; then
        copy="$(mktemp --suffix=.html "$dir/page-XXXXXX")" && cp "$file" "$copy"
    fi
    printf '%s\t%s\n' "$arg" "$copy" >> "$dir/received.log"
done
)sh";

QString ShellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

FakeBrowser::FakeBrowser(const QString& execArguments)
    : dir_(TempHome::Current().Root() + "/fake-browser") {
    QDir().mkpath(dir_);
    // QString::arg would read the script's own "%b" and "%s"; put the folder in by hand.
    QString script = QString::fromUtf8(kScript);
    script.replace(QStringLiteral("dir=%1"), QStringLiteral("dir=") + ShellQuote(dir_));
    WriteFile(Script(), script.toUtf8());
    QFile::setPermissions(Script(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WriteFile(DesktopFile(), QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Test Browser\n"
                                            "Icon=kvtest-icon\n"
                                            "Exec=%1 %2\n")
                                 .arg(Script(), execArguments)
                                 .toUtf8());
    WriteFile(TempHome::Current().ConfigHome() + "/mimeapps.list",
              "[Default Applications]\n"
              "x-scheme-handler/http=kvtest-browser.desktop\n"
              "x-scheme-handler/https=kvtest-browser.desktop\n"
              "x-scheme-handler/mailto=kvtest-browser.desktop\n"
              "text/html=kvtest-browser.desktop\n");
}

QString FakeBrowser::DesktopFile() const {
    return TempHome::Current().DataHome() + "/applications/kvtest-browser.desktop";
}

QString FakeBrowser::Script() const {
    return dir_ + "/kvtest-browser.sh";
}

QList<FakeBrowser::Entry> FakeBrowser::Entries() const {
    QList<Entry> entries;
    QFile log(dir_ + "/received.log");
    if (!log.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype tab = line.lastIndexOf('\t');
        entries.append({QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1))});
    }
    return entries;
}

QStringList FakeBrowser::Received() const {
    QStringList arguments;
    for (const Entry& entry : Entries()) arguments.append(entry.argument);
    return arguments;
}

bool FakeBrowser::WaitForCount(int n, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (Received().size() < n) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QString FakeBrowser::CopiedPageFile(int index) const {
    const QList<Entry> entries = Entries();
    return index >= 0 && index < entries.size() ? entries.at(index).copy : QString();
}

QString FakeBrowser::CopiedPage(int index) const {
    QFile file(CopiedPageFile(index));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace kvtest

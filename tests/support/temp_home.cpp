/*
 * Builds one temporary home per test and points HOME, the XDG variables and TMPDIR into it. A
 * gtest listener creates a home at each test start and destroys it at each end, and g_current
 * tracks the live one so Current() can hand it out.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kvtest {
namespace {

TempHome* g_current = nullptr;

void SetEnv(const char* name, const QString& value) {
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

class PerTestHome : public testing::EmptyTestEventListener {
    // A fresh home per test keeps one test's files and environment from reaching the next.
    void OnTestStart(const testing::TestInfo&) override { home_ = std::make_unique<TempHome>(); }
    void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }
    std::unique_ptr<TempHome> home_;
};

}  // namespace

// QTemporaryDir replaces the XXXXXX with a unique name under QDir::tempPath(), which is read here
// before TMPDIR is pointed into this home.
TempHome::TempHome() : dir_(QDir::tempPath() + "/kvtest-XXXXXX") {
    for (const QString& sub : {DataHome(), ConfigHome(), ConfigDirs(), RuntimeDir(), TempDir()}) {
        QDir().mkpath(sub);
    }
    // The runtime folder is left readable, writable and enterable by its owner alone.
    QFile::setPermissions(RuntimeDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetEnv("HOME", Root());
    SetEnv("XDG_DATA_HOME", DataHome());
    SetEnv("XDG_CONFIG_HOME", ConfigHome());
    SetEnv("XDG_CONFIG_DIRS", ConfigDirs());
    SetEnv("XDG_RUNTIME_DIR", RuntimeDir());
    SetEnv("TMPDIR", TempDir());
    g_current = this;
}

TempHome::~TempHome() {
    // Only the home that set g_current clears it, so a newer home stays current.
    if (g_current == this) g_current = nullptr;
    // The temporary folder of the next home must not live inside this one.
    ::unsetenv("TMPDIR");
}

TempHome& TempHome::Current() {
    if (g_current == nullptr) {
        ADD_FAILURE() << "no temporary home: TempHome::Current() outside a test";
        // Aborting instead of returning, since there is no home to hand back.
        std::abort();
    }
    return *g_current;
}

void InstallTempHomePerTest() {
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestHome);
}

}  // namespace kvtest

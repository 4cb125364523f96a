#include "support/temp_home.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for the whole test binary; without a display the tests run offscreen.
int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Tests talk to the desktop's bus only when given a private one of their own.
    if (std::getenv("KV_TEST_SESSION_BUS") == nullptr) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    testing::InitGoogleTest(&argc, argv);
    // Needed by the capture browser's tests before any application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    kvtest::InstallTempHomePerTest();
    return RUN_ALL_TESTS();
}

#include "support/temp_home.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for the whole test binary; without a display the tests run offscreen.
int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Tests run under dbus-run-session reach their private bus through this address only, so
    // nothing else in the program finds a session bus by accident.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        ::setenv("KV_TEST_SESSION_BUS", bus, 1);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kvtest::InstallTempHomePerTest();
    return RUN_ALL_TESTS();
}

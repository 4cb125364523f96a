/*
 * Tests ChooseDisplayPlatform, which picks the Qt platform name from an environment, using probes
 * that say whether a Wayland socket or an X display answers. It also tests WaylandSocketAnswers,
 * the real socket probe. The table uses fake probes, so results do not depend on the machine
 * running the test. The socket test binds a real Unix socket in the temporary runtime folder.
 */
#include "platform/display_platform.h"
#include "support/process_environment.h"
#include "support/temp_home.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace kv {
namespace {

using kvtest::EnvironmentOf;

// A machine where these compositors and this X server answer, and nothing else.
const QSet<QString> kLiveWayland = {"/run/user/1000/wayland-1", "/run/user/1000/wayland-0",
                                    "/tmp/compositor"};
// Only ":0" answers as an X display, so ":5" in the table is a server that is down.
const QByteArray kLiveX = ":0";

// The first probe receives a Wayland socket path and the second an X display name; both just look
// the value up in the sets above.
const DisplayProbes kProbes{
    [](const QString& socket) { return kLiveWayland.contains(socket); },
    [](const QByteArray& display) { return display == kLiveX; },
};

TEST(DisplayPlatform, IsThePlatformQtWillRunOnWhoseServerAnswers) {
    struct Case {
        const char* what;
        QProcessEnvironment environment;
        const char* platform;   // empty: none
        const char* errorPart;  // with no platform: what the error names
    };
    // The Wayland path is XDG_RUNTIME_DIR joined with WAYLAND_DISPLAY. It becomes "wayland-0" when
    // only the session type says Wayland, or WAYLAND_DISPLAY itself when that is absolute.
    // WAYLAND_SOCKET is taken as Wayland without any socket path. A dead wayland-9 falls back to
    // xcb when ":0" answers. QT_QPA_PLATFORM overrides detection: in "wayland;xcb:nograb",
    // wayland-9 fails, so the second entry is returned with its option kept. offscreen needs no
    // server. When no platform is chosen, the result is empty and the error says why.
    const Case cases[] = {
        {"sway without XWayland, as its session starts programs",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"},
                        {"XDG_CURRENT_DESKTOP", "sway"},
                        {"WAYLAND_DISPLAY", "wayland-1"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
         "wayland", nullptr},
        {"a Wayland session with XWayland: Qt tries Wayland first",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"},
                        {"WAYLAND_DISPLAY", "wayland-1"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"},
                        {"DISPLAY", ":0"}}),
         "wayland", nullptr},
        {"started from a terminal: no session type, a Wayland display",
         EnvironmentOf({{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
         "wayland", nullptr},
        {"a Wayland session type alone: the default socket",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
         "wayland", nullptr},
        {"a Wayland display given as a full path",
         EnvironmentOf({{"WAYLAND_DISPLAY", "/tmp/compositor"}}), "wayland", nullptr},
        {"a connection handed down already open",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_SOCKET", "5"}}), "wayland",
         nullptr},
        {"an X session", EnvironmentOf({{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}), "xcb",
         nullptr},
        {"a compositor that is gone: Qt falls back to X",
         EnvironmentOf({{"WAYLAND_DISPLAY", "wayland-9"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"},
                        {"DISPLAY", ":0"}}),
         "xcb", nullptr},
        {"QT_QPA_PLATFORM names the platform",
         EnvironmentOf({{"QT_QPA_PLATFORM", "wayland"},
                        {"WAYLAND_DISPLAY", "wayland-1"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"},
                        {"DISPLAY", ":0"}}),
         "wayland", nullptr},
        {"QT_QPA_PLATFORM's list is tried in order",
         EnvironmentOf({{"QT_QPA_PLATFORM", "wayland;xcb:nograb"},
                        {"WAYLAND_DISPLAY", "wayland-9"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"},
                        {"DISPLAY", ":0"}}),
         "xcb:nograb", nullptr},
        {"a platform without a display server", EnvironmentOf({{"QT_QPA_PLATFORM", "offscreen"}}),
         "offscreen", nullptr},
        {"nothing at all", QProcessEnvironment(), "",
         "no display (WAYLAND_DISPLAY is not set; DISPLAY is not set)"},
        {"an X server that does not answer", EnvironmentOf({{"DISPLAY", ":5"}}), "",
         "cannot open the X display \":5\""},
        {"a Wayland display without a runtime folder",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}}), "",
         "XDG_RUNTIME_DIR is not set; DISPLAY is not set"},
        {"a compositor that is gone, and no X",
         EnvironmentOf({{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
         "", "cannot reach the Wayland display at \"/run/user/1000/wayland-9\""},
        {"X asked for in a Wayland session without XWayland",
         EnvironmentOf({{"QT_QPA_PLATFORM", "xcb"},
                        {"WAYLAND_DISPLAY", "wayland-1"},
                        {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
         "", "(DISPLAY is not set)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // For the failing cases, QLatin1String("") compares equal to an empty result.
        EXPECT_EQ(ChooseDisplayPlatform(c.environment, kProbes, &error), QLatin1String(c.platform));
        if (c.errorPart) {
            // Errors are matched by a fragment, so the wording around it may change. Cases that
            // choose a platform require the error to stay empty.
            EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

TEST(DisplayPlatform, AWaylandSocketAnswersOnlyWhileSomethingListens) {
    const QString path = kvtest::TempHome::Current().RuntimeDir() + "/wayland-test";
    const QByteArray native = QFile::encodeName(path);
    // Nothing exists at the path yet, so the probe must fail.
    EXPECT_FALSE(WaylandSocketAnswers(path));

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address supplies the terminating null after the copied path, which fits in
    // sun_path here.
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    EXPECT_TRUE(WaylandSocketAnswers(path));

    // A compositor that crashed leaves its socket file behind.
    ::close(listener);
    // The socket file outlives the closed listener, so the probe must actually try to connect
    // rather than just find the file.
    EXPECT_FALSE(WaylandSocketAnswers(path));

    QFile plain(kvtest::TempHome::Current().RuntimeDir() + "/wayland-plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A regular file at the path is not a socket and must not count.
    EXPECT_FALSE(WaylandSocketAnswers(plain.fileName()));
    // A 201-byte path is longer than sun_path can hold (108 bytes on Linux), and the probe must
    // report false for it.
    EXPECT_FALSE(WaylandSocketAnswers("/" + QString(200, 'x')));
}

}  // namespace
}  // namespace kv

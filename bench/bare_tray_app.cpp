// The yardstick for korvalen in bench/search_path_bench.sh: a bare Qt tray program with an icon
// and a menu of 15 items, a global hotkey (Ctrl+Alt+A, a passive key grab on Qt's own xcb
// connection) and a frameless, always-on-top window holding one line edit, built hidden at
// start. The hotkey shows the window with the focus in its line edit, and hides it again. The
// same opt-in timing marks as korvalen's (KV_BENCH_READY_FILE) tell when its icon is painted in
// the tray and when the window is up with the focus.
#include "app/bench_marks.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kMenuItems = 15;
constexpr int kHotkeyId = 1;
constexpr int kHotkeyKey = 'A';
// bench/search_path_bench.py finds the window by this name.
constexpr char kWindowTitle[] = "Bare search";

QIcon TrayIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2a, 0x6f, 0xdb));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(picture);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kv::InstallBenchMarks();

    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QLatin1String(kWindowTitle));
    auto* field = new QLineEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(field);
    window.setGeometry(200, 200, 240, 38);
    window.winId();  // its native window too, so that showing it only maps it
    kv::WatchSearchWindowForBench(&window, field);

    kv::X11GlobalHotkeys hotkeys;
    if (!hotkeys.Grab(kHotkeyId, kv::GlobalHotkeys::kControl | kv::GlobalHotkeys::kAlt,
                      kHotkeyKey)) {
        std::fprintf(stderr, "bare_tray_app: Ctrl+Alt+A is taken\n");
        return 1;
    }
    QObject::connect(&hotkeys, &kv::GlobalHotkeys::Pressed, &window, [&](int) {
        if (window.isVisible()) {
            window.hide();
            return;
        }
        field->clear();
        window.show();
        window.raise();
        window.activateWindow();
        field->setFocus();
    });

    QMenu menu;
    for (int i = 1; i <= kMenuItems; ++i) {
        QAction* item = menu.addAction(QStringLiteral("Item %1").arg(i));
        if (i == kMenuItems) QObject::connect(item, &QAction::triggered, &app, &QApplication::quit);
    }
    QSystemTrayIcon tray(TrayIcon());
    tray.setToolTip(QStringLiteral("Bare tray"));
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}

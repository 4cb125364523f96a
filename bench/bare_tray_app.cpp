// The yardstick for korvalen's start-up time and memory in bench/search_path_bench.sh: a bare
// Qt tray program with an icon and a menu of 15 items and nothing else. The same opt-in timing
// marks as korvalen's (KV_BENCH_READY_FILE) tell when its icon is painted in the tray.
#include "app/bench_marks.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

constexpr int kMenuItems = 15;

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

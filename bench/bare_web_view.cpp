// The yardstick for the capture browser's start in bench/capture_bench.cpp: a bare web view
// window that opens one page, centred on the screen.
//
// usage: bare_web_view <address> <width> <height>
#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    // The same attribute the capture browser sets before its application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Bare web view"));
    view.resize(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
    QRect frame = view.frameGeometry();
    frame.moveCenter(view.screen()->availableGeometry().center());
    view.move(frame.topLeft());
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}

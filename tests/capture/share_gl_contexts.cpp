#include <QCoreApplication>

// The web engine needs contexts that share their resources, set before the application object
// exists; the shared test main makes that object. Only the programs that show web pages take
// this file: the shared context costs the others a GL driver they do not need.
namespace {
const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();
}  // namespace

// What every test program that shows web pages needs before its first test runs. Only those
// programs take this file.
#include <QCoreApplication>

// The web engine needs contexts that share their resources, set before the application object
// exists; the shared test main makes that object. The shared context would cost the other
// programs a GL driver they do not need.
namespace {
const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The web engine, built without the sanitizer, frees some objects through a base of another
// size; that is its own affair, not a fault of ours.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

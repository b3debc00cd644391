// ThreadSanitizer build only. Qt Gui spreads large image conversions over the global thread
// pool, whose threads take their tasks from one queue under a lock the sanitizer cannot see in
// a Qt not built with it. With one thread in the pool there is no other to seem to race with.
#include <QThreadPool>

namespace {
const bool onePooledThread = [] {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return true;
}();
}  // namespace

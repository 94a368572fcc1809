#include "Worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <thread>

void RunOnWorker(const std::function<void(std::stop_token)>& Work, std::stop_source Stop) {
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            Work(Stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the work is then stopped, not left behind.
    Stop.request_stop();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool OnWindowThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

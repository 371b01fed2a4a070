#include "background/detached_task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <exception>

namespace {

int running = 0;
QPointer<QEventLoop> finishing;

QCoro::Task<> watch(QCoro::Task<> task, QString what) {
    ++running;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCritical().noquote() << what + ':' << QString::fromUtf8(error.what());
    } catch (...) {
        qCritical().noquote() << what + ": an exception of unknown type";
    }
    if (--running == 0 && finishing)
        finishing->quit();
}

} // namespace

void startDetached(QCoro::Task<> task, QString what) {
    watch(std::move(task), std::move(what));
}

int detachedTasksRunning() {
    return running;
}

void finishBackgroundWork(std::chrono::milliseconds limit) {
    if (running > 0) {
        QEventLoop loop;
        finishing = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A network reply deleted just now queues its end on Qt's HTTP thread, and Qt stops that
    // thread with the program's network manager without running what is still queued there: what
    // the reply held would be lost. A moment here lets that thread take it.
    QThread::msleep(50);
}

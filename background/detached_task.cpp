#include "detached_task.h"

#include <QDebug>
#include <exception>

namespace {

QCoro::Task<> watch(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCritical().noquote() << what + ':' << QString::fromUtf8(error.what());
    } catch (...) {
        qCritical().noquote() << what + ": an exception of unknown type";
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString what) {
    watch(std::move(task), std::move(what));
}

// Starts the app's own local Space as the app does and prints "listening PID ADDRESS"; then
// quits at once ("quit") or waits to be killed ("wait").
#include "background/detached_task.h"
#include "service/local_space.h"
#include "service/translation_service.h"
#include "src/program.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QCoro::Task<> startSpace(LocalSpace* space) {
    co_await space->address();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool quit = argc > 1 && QByteArrayView(argv[1]) == "quit";
    // A service of its own, which leaves the Space alone: only this program starts it.
    TranslationService service;
    Program program({nullptr, &service});
    LocalSpace* space = &program.localSpace();
    QObject::connect(space, &LocalSpace::listening, &app, [&](const QString& address) {
        std::printf("listening %lld %s\n", space->processId(), qPrintable(address));
        std::fflush(stdout);
        if (quit)
            QCoreApplication::quit();
    });
    QObject::connect(space, &LocalSpace::failedToStart, &app, [](const QString& reason) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    startDetached(startSpace(space), QStringLiteral("Starting the local Space failed"));
    const int status = app.exec();
    finishBackgroundWork(std::chrono::seconds(2));
    return status;
}

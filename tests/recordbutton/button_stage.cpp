// Shows the record button on a page laid out like the record screen, for the capture and cost
// scripts in scripts/.
//
//   zarnu_button_stage [--light] [--state idle|recording|loading]
//       Runs until closed (or for --seconds N), printing "first-frame-epoch-ms <ms>" when the
//       first frame is on screen.
//   zarnu_button_stage --grab FILE --at MS [--light] [--state S] [--change-to S --change-at MS]
//       [--hover] [--tooltip]
//       Steps the animations by hand, changes state at a moment, and saves the window at MS.
#include "src/engine_setup.h"
#include "tests/theme/stepped_clock.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/theme.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

QString colourNameOf(const QString& state) {
    if (state == u"recording" || state == u"loading")
        return state;
    return QStringLiteral("primary");
}

} // namespace

int main(int argc, char* argv[]) {
    // The threaded render loop brings its own animation driver; grabs step time by hand.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--grab") == 0)
            qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QCommandLineParser options;
    options.addOptions({{"light", "Light mode."},
                        {"state", "idle, recording or loading.", "state", "idle"},
                        {"seconds", "Quit after this many seconds.", "seconds"},
                        {"grab", "Save the window to this file.", "file"},
                        {"at", "Milliseconds of animation before the grab.", "ms", "3000"},
                        {"change-to", "State to change to during the run.", "state"},
                        {"change-at", "Milliseconds at which the state changes.", "ms", "0"},
                        {"hover", "Put the pointer over the button."},
                        {"tooltip", "Give the button keyboard focus, which opens its tooltip."}});
    options.process(app);
    Theme theme;
    theme.setDark(!options.isSet("light"));

    const bool grabbing = options.isSet("grab");
    std::unique_ptr<SteppedClock> clock;
    if (grabbing)
        clock = std::make_unique<SteppedClock>();

    QQmlEngine engine;
    prepareEngine(engine);
    engine_parts::give(engine, &theme);
    QQmlComponent component(&engine, QUrl("qrc:/stage/ButtonStage.qml"),
                            QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        for (const QQmlError& error : component.errors())
            fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"colourName", colourNameOf(options.value("state"))}}));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window)
        return 1;

    if (!grabbing) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            static bool first = true;
            if (first)
                printf("first-frame-epoch-ms %lld\n", QDateTime::currentMSecsSinceEpoch());
            first = false;
            fflush(stdout);
        });
        if (options.isSet("seconds"))
            QTimer::singleShot(int(options.value("seconds").toDouble() * 1000), &app,
                               &QGuiApplication::quit);
        return app.exec();
    }

    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    auto* button = root->property("button").value<QQuickItem*>();
    const QPointF centre = button->mapToScene(QPointF(50, 50));
    if (options.isSet("hover"))
        QTest::mouseMove(window, centre.toPoint());
    if (options.isSet("tooltip"))
        button->findChild<QQuickItem*>("button")->forceActiveFocus(Qt::TabFocusReason);

    const int at = options.value("at").toInt();
    int elapsed = 0;
    if (options.isSet("change-to")) {
        const int changeAt = qMin(options.value("change-at").toInt(), at);
        clock->step(changeAt);
        elapsed = changeAt;
        root->setProperty("colourName", colourNameOf(options.value("change-to")));
    }
    clock->step(at - elapsed);
    const QImage image = window->grabWindow();
    if (!image.save(options.value("grab"))) {
        fprintf(stderr, "cannot save %s\n", qPrintable(options.value("grab")));
        return 1;
    }
    return 0;
}

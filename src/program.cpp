#include "src/program.h"

#include "audio/audio_platform.h"
#include "audio/qt_audio_platform.h"
#include "audio/routing.h"
#include "background/detached_task.h"
#include "background/first_frame.h"
#include "preferences/preferences.h"
#include "preferences/settings_storage.h"
#include "service/local_space.h"
#include "service/service_settings.h"
#include "service/token_store.h"
#include "service/translation_service.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/theme.h"
#include "ui/window/window_host.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>

struct Program::Parts {
    Theme theme;
    Preferences preferences{std::make_unique<SettingsStorage>()};
    std::unique_ptr<AudioPlatform> ownAudio;
    AudioPlatform* audio = nullptr;
    std::unique_ptr<Routing> routing;
    TokenStore tokens{QStringLiteral("huggingface-token")};
    LocalSpace localSpace{LocalSpace::findProgram(),
                          {QStringLiteral("--engine"), QStringLiteral("offline"),
                           QStringLiteral("--port"), QStringLiteral("0")}};
    std::unique_ptr<TranslationService> ownService;
    TranslationService* service = nullptr;
    std::unique_ptr<ServiceSettings> serviceSettings;
    WindowHost windowHost;
};

Program::Program() : Program(Substitutes{}) {}

Program::Program(Substitutes substitutes) : m_parts(std::make_unique<Parts>()) {
    Parts& parts = *m_parts;
    const auto applyTheme = [&parts] {
        parts.theme.setDark(parts.preferences.theme() == QLatin1String("dark"));
    };
    applyTheme();
    QObject::connect(&parts.preferences, &Preferences::themeChanged, &parts.theme, applyTheme);

    if (!substitutes.audio)
        parts.ownAudio = std::make_unique<QtAudioPlatform>();
    parts.audio = substitutes.audio ? substitutes.audio : parts.ownAudio.get();
    parts.routing = std::make_unique<Routing>(parts.preferences, *parts.audio);

    parts.serviceSettings =
        std::make_unique<ServiceSettings>(parts.preferences, parts.tokens, parts.localSpace);
    if (substitutes.service) {
        parts.service = substitutes.service;
    } else {
        parts.ownService = std::make_unique<TranslationService>();
        parts.service = parts.ownService.get();
        parts.serviceSettings->follow(*parts.service);
    }

    // The microphone and the monitor close before the audio back end shuts down; the local
    // Space goes with the program.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, &parts.preferences,
                         [&parts] { parts.routing.reset(); });
        QObject::connect(application, &QCoreApplication::aboutToQuit, &parts.localSpace,
                         &LocalSpace::stop);
    }

    // The credential store is reached over D-Bus through a library loaded on first use: nothing
    // the first frame needs.
    first_frame::afterwards(&parts.tokens, [&parts] {
        startDetached(parts.tokens.load(), QStringLiteral("Reading the stored token failed"));
    });
}

Program::~Program() = default;

void Program::handTo(QQmlEngine& engine) {
    Parts& parts = *m_parts;
    for (QObject* part : std::initializer_list<QObject*>{
             &parts.theme, &parts.preferences, parts.audio, parts.service, &parts.tokens,
             parts.serviceSettings.get(), &parts.windowHost})
        engine_parts::give(engine, part);
}

QQuickWindow* Program::openMainWindow(QQmlApplicationEngine& engine, const QUrl& page) {
    handTo(engine);
    QQuickWindow* window = ::openMainWindow(engine, m_parts->windowHost, page);
    // The devices are listed and the monitor opened once the window is on screen.
    Routing* routing = m_parts->routing.get();
    first_frame::afterwards(routing, [routing] { routing->start(); });
    return window;
}

Preferences& Program::preferences() {
    return m_parts->preferences;
}

AudioPlatform& Program::audio() {
    return *m_parts->audio;
}

Routing& Program::routing() {
    return *m_parts->routing;
}

TokenStore& Program::tokens() {
    return m_parts->tokens;
}

LocalSpace& Program::localSpace() {
    return m_parts->localSpace;
}

TranslationService& Program::service() {
    return *m_parts->service;
}

ServiceSettings& Program::serviceSettings() {
    return *m_parts->serviceSettings;
}

Theme& Program::theme() {
    return m_parts->theme;
}

#pragma once

#include "src/main_window.h"

#include <QUrl>
#include <memory>

class AudioPlatform;
class LocalSpace;
class Preferences;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;
class Routing;
class ServiceSettings;
class Theme;
class TokenStore;
class TranslationService;

// The program's parts, made once at start in the order they build on each other, and the main
// window that shows them: the one place that says what exists, who uses what, and what waits for
// the first frame. Tests make one with an audio platform or a translation service of their own.
class Program {
public:
    // Parts a test brings instead of the program's own; the Program does not own them.
    struct Substitutes {
        AudioPlatform* audio = nullptr;
        TranslationService* service = nullptr;
    };

    Program();
    explicit Program(Substitutes substitutes);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Hands the parts QML reaches to `engine`, before it loads anything.
    void handTo(QQmlEngine& engine);
    // Hands the parts to `engine` and opens the main window there (see main_window.h).
    QQuickWindow* openMainWindow(QQmlApplicationEngine& engine, const QUrl& page = mainPage);

    Preferences& preferences();
    AudioPlatform& audio();
    Routing& routing();
    TokenStore& tokens();
    LocalSpace& localSpace();
    TranslationService& service();
    ServiceSettings& serviceSettings();
    Theme& theme();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

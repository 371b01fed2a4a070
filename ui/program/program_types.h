#pragma once

#include "preferences/audio_device.h"
#include "preferences/preferences.h"
#include "service/service_settings.h"
#include "service/token_store.h"
#include "service/translation_service.h"
#include "ui/program/engine_parts.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The program's parts as QML sees them: each singleton is the object the program handed to the
// engine (engine_parts.h), never one QML makes.

struct AudioDeviceType {
    Q_GADGET
    QML_FOREIGN(AudioDevice)
    QML_VALUE_TYPE(audioDevice)
};

struct PreferencesType {
    Q_GADGET
    QML_FOREIGN(Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_SINGLETON

public:
    static Preferences* create(QQmlEngine* engine, QJSEngine*) {
        return engine_parts::take<Preferences>(engine);
    }
};

struct TranslationServiceType {
    Q_GADGET
    QML_FOREIGN(TranslationService)
    QML_NAMED_ELEMENT(TranslationService)
    QML_SINGLETON

public:
    static TranslationService* create(QQmlEngine* engine, QJSEngine*) {
        return engine_parts::take<TranslationService>(engine);
    }
};

struct TokenStoreType {
    Q_GADGET
    QML_FOREIGN(TokenStore)
    QML_NAMED_ELEMENT(TokenStore)
    QML_SINGLETON

public:
    static TokenStore* create(QQmlEngine* engine, QJSEngine*) {
        return engine_parts::take<TokenStore>(engine);
    }
};

struct ServiceSettingsType {
    Q_GADGET
    QML_FOREIGN(ServiceSettings)
    QML_NAMED_ELEMENT(ServiceSettings)
    QML_SINGLETON

public:
    static ServiceSettings* create(QQmlEngine* engine, QJSEngine*) {
        return engine_parts::take<ServiceSettings>(engine);
    }
};

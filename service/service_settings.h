#pragma once

#include "translation_service.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Preferences;

// The choice of translation service as the settings screen offers it and the preferences store
// it: "On this computer" (the app's own offline Space, the default), the two SeamlessM4T Spaces
// on the hub, or another Space typed by the user. ZARNU_SPACE, when set, overrides the choice.
class ServiceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    // The Space named by ZARNU_SPACE, which is used whatever is chosen; empty when not set.
    Q_PROPERTY(QString spaceOverride READ spaceOverride CONSTANT)

public:
    using QObject::QObject;

    static inline const QString local = QStringLiteral("local");
    static inline const QString seamless = QStringLiteral("seamless");
    static inline const QString seamlessV2 = QStringLiteral("seamless-v2");
    static inline const QString other = QStringLiteral("other");

    // One {value, text} entry per service, in the order shown.
    static QVariantList entries();
    static QString spaceOverride();

    // Which Space a stored choice stands for.
    static TranslationService::Target targetFor(const QString& choice, const QString& otherSpace,
                                                const QString& token);
    // Keeps the service on the preferences' choice from now on.
    static void follow(TranslationService& service);

    // Why the text cannot name a Space, in words; empty when it can.
    Q_INVOKABLE static QString problemWith(const QString& reference);
    // Stores a good reference as the Other Space and gives the empty text; gives the problem and
    // stores nothing for a bad one.
    Q_INVOKABLE static QString chooseOtherSpace(const QString& reference);
    // The entries of a language picker: the service's own list when it has one (a chosen name it
    // does not offer is added, marked as such), else the built-in table.
    Q_INVOKABLE static QVariantList
    languageEntries(const QStringList& offered, const QStringList& builtIn, const QString& chosen);
};

#pragma once

#include "service/translation_service.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class LocalSpace;
class Preferences;
class TokenStore;

// The choice of translation service as the settings screen offers it and the preferences store
// it: "On this computer" (the app's own offline Space, the default), the two SeamlessM4T Spaces
// on the hub, or another Space typed by the user. ZARNU_SPACE, when set, overrides the choice.
class ServiceSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    // The Space named by ZARNU_SPACE, which is used whatever is chosen; empty when not set.
    Q_PROPERTY(QString spaceOverride READ spaceOverride CONSTANT)

public:
    ServiceSettings(Preferences& preferences, TokenStore& tokens, LocalSpace& localSpace,
                    QObject* parent = nullptr);

    static inline const QString local = QStringLiteral("local");
    static inline const QString seamless = QStringLiteral("seamless");
    static inline const QString seamlessV2 = QStringLiteral("seamless-v2");
    static inline const QString other = QStringLiteral("other");

    // One {value, text} entry per service, in the order shown.
    static QVariantList entries();
    static QString spaceOverride();

    // Which Space a stored choice stands for; `localSpace` is the app's own.
    static TranslationService::Target targetFor(const QString& choice, const QString& otherSpace,
                                                const QString& token, LocalSpace* localSpace);
    // Keeps the service on the preferences' choice from now on, and the local Space's first
    // translator on the chosen target language.
    void follow(TranslationService& service);

    // Why the text cannot name a Space, in words; empty when it can.
    Q_INVOKABLE static QString problemWith(const QString& reference);
    // Stores a good reference as the Other Space and gives the empty text; gives the problem and
    // stores nothing for a bad one.
    Q_INVOKABLE QString chooseOtherSpace(const QString& reference);
    // The entries of a language picker: the service's own list when it has one (a chosen name it
    // does not offer is added, marked as such), else the built-in table.
    Q_INVOKABLE static QVariantList
    languageEntries(const QStringList& offered, const QStringList& builtIn, const QString& chosen);

private:
    Preferences& m_preferences;
    TokenStore& m_tokens;
    LocalSpace& m_localSpace;
};

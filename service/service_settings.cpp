#include "service/service_settings.h"

#include "client/reference_check.h"
#include "preferences/preferences.h"
#include "service/language_defaults.h"
#include "service/local_space.h"
#include "service/token_store.h"

#include <QVariantMap>

namespace {

const QString seamlessHubId = QStringLiteral("facebook/seamless_m4t");
const QString seamlessV2HubId = QStringLiteral("facebook/seamless-m4t-v2-large");

QVariantMap entry(const QString& value, const QString& text) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

} // namespace

ServiceSettings::ServiceSettings(Preferences& preferences, TokenStore& tokens,
                                 LocalSpace& localSpace, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_tokens(tokens), m_localSpace(localSpace) {}

QVariantList ServiceSettings::entries() {
    return {entry(local, QStringLiteral("On this computer")),
            entry(seamless, QStringLiteral("SeamlessM4T (Hugging Face)")),
            entry(seamlessV2, QStringLiteral("SeamlessM4T v2 (Hugging Face)")),
            entry(other, QStringLiteral("Other Space…"))};
}

QString ServiceSettings::spaceOverride() {
    return qEnvironmentVariable("ZARNU_SPACE").trimmed();
}

TranslationService::Target ServiceSettings::targetFor(const QString& choice,
                                                      const QString& otherSpace,
                                                      const QString& token,
                                                      LocalSpace* localSpace) {
    if (!spaceOverride().isEmpty())
        return {spaceOverride(), nullptr, token};
    if (choice == seamless)
        return {seamlessHubId, nullptr, token};
    if (choice == seamlessV2)
        return {seamlessV2HubId, nullptr, token};
    if (choice == other)
        return {otherSpace.trimmed(), nullptr, token};
    return {QString(), localSpace, QString()};
}

void ServiceSettings::follow(TranslationService& service) {
    Preferences& preferences = m_preferences;
    TokenStore& tokens = m_tokens;
    LocalSpace* space = &m_localSpace;
    const auto apply = [&service, &preferences, &tokens, space] {
        service.setTarget(
            targetFor(preferences.service(), preferences.otherSpace(), tokens.token(), space));
    };
    apply();
    // The engine on this computer readies the chosen language's translator as it starts.
    const auto warm = [&preferences, space] { space->setWarmLanguage(preferences.toLanguage()); };
    warm();
    QObject::connect(&preferences, &Preferences::toLanguageChanged, &service, warm);
    QObject::connect(&preferences, &Preferences::serviceChanged, &service, apply);
    QObject::connect(&preferences, &Preferences::otherSpaceChanged, &service, apply);
    QObject::connect(&tokens, &TokenStore::tokenChanged, &service, apply);
    followLanguageDefaults(service, preferences);
}

QString ServiceSettings::problemWith(const QString& reference) {
    return gradio::referenceProblem(reference);
}

QString ServiceSettings::chooseOtherSpace(const QString& reference) {
    const QString problem = problemWith(reference);
    if (!problem.isEmpty())
        return problem;
    m_preferences.updateOtherSpace(reference.trimmed());
    m_preferences.updateService(other);
    return {};
}

QVariantList ServiceSettings::languageEntries(const QStringList& offered,
                                              const QStringList& builtIn, const QString& chosen) {
    QVariantList entries;
    const QStringList& names = offered.isEmpty() ? builtIn : offered;
    for (const QString& name : names)
        entries.append(entry(name, name));
    if (!offered.isEmpty() && !chosen.isEmpty() && !offered.contains(chosen))
        entries.append(entry(chosen, chosen + QStringLiteral(" (not offered by this service)")));
    return entries;
}

/*
 * Picks a source and a target language from what a service offers, led by the system's language.
 * The locale is first turned into a table name, and that name is then looked up in both lists. An
 * empty name matches no ordinary entry, so the choice falls through to English and the later
 * fallbacks.
 */
#include "preferences/first_start_languages.h"

#include <QHash>

namespace first_start {

LanguagePair languages(const QString& systemLanguage, const QStringList& sources,
                       const QStringList& targets) {
    const QString english = QStringLiteral("English");
    LanguagePair pair;
    // With no sources at all the answer is English, which also keeps constFirst() from being
    // called on an empty list.
    if (sources.contains(systemLanguage))
        pair.from = systemLanguage;
    else if (sources.contains(english) || sources.isEmpty())
        pair.from = english;
    else
        pair.from = sources.constFirst();
    const QStringList preferred{systemLanguage,
                                english,
                                QStringLiteral("Spanish"),
                                QStringLiteral("French"),
                                QStringLiteral("German"),
                                QStringLiteral("Portuguese")};
    // The source is skipped, so an English system with both lists holding English and Spanish gets
    // English to Spanish, while a Spanish system gets Spanish to English.
    for (const QString& name : preferred) {
        if (name != pair.from && targets.contains(name)) {
            pair.to = name;
            return pair;
        }
    }
    for (const QString& name : targets) {
        if (name != pair.from) {
            pair.to = name;
            return pair;
        }
    }
    // A service that offers only the source language itself.
    pair.to = pair.from;
    return pair;
}

QString languageName(const QLocale& locale) {
    // Where Qt's English name of a language differs from the one the tables (and Spaces) use.
    static const QHash<QLocale::Language, QString> tableNames{
        {QLocale::Chinese, QStringLiteral("Mandarin Chinese")},
        {QLocale::Arabic, QStringLiteral("Modern Standard Arabic")},
        {QLocale::Persian, QStringLiteral("Western Persian")},
        {QLocale::NorwegianBokmal, QStringLiteral("Norwegian Bokmål")},
        {QLocale::NorwegianNynorsk, QStringLiteral("Norwegian Nynorsk")},
        {QLocale::Latvian, QStringLiteral("Standard Latvian")},
        {QLocale::Malay, QStringLiteral("Standard Malay")},
        {QLocale::Uzbek, QStringLiteral("Northern Uzbek")},
        {QLocale::Filipino, QStringLiteral("Tagalog")},
    };
    const QLocale::Language language = locale.language();
    // Checked before the lookup, as languageToString() would return a name even for these two,
    // which stand for no real language.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return {};
    return tableNames.value(language, QLocale::languageToString(language));
}

} // namespace first_start

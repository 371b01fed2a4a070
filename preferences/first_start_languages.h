#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The language pair in force before the user has chosen one, so that a first start translates
// into another language rather than reading the user's own words back.
namespace first_start {

struct LanguagePair {
    QString from;
    QString to;
    bool operator==(const LanguagePair&) const = default;
};

// The source is the system's language when the service offers it as a source, else English (or
// the first source offered, for a service without English);
// the target is the first of the system's language, English, Spanish, French, German and
// Portuguese that the service offers and that differs from the source (the first offered
// target when none of them is).
LanguagePair languages(const QString& systemLanguage, const QStringList& sources,
                       const QStringList& targets);

// The locale's language as the language tables name it ("Spanish", "Mandarin Chinese"); empty
// for the C locale.
QString languageName(const QLocale& locale);

} // namespace first_start

#include "service/language_defaults.h"

#include "background/first_frame.h"
#include "preferences/first_start_languages.h"
#include "preferences/language_tables.h"
#include "preferences/preferences.h"
#include "service/translation_service.h"

#include <QLocale>

void followLanguageDefaults(TranslationService& service, Preferences& preferences) {
    const auto apply = [&service, &preferences] {
        // A service that lists no languages takes the built-in tables.
        QStringList sources = service.sourceLanguages();
        QStringList targets = service.targetLanguages();
        if (sources.isEmpty())
            sources = sourceLanguages();
        if (targets.isEmpty())
            targets = targetLanguages();
        const first_start::LanguagePair pair =
            first_start::languages(first_start::languageName(QLocale::system()), sources, targets);
        preferences.setLanguageDefaults(pair.from, pair.to);
    };
    apply();
    QObject::connect(&service, &TranslationService::languagesChanged, &preferences, apply);
    // The pair shown before the first translation must be one the service takes: it is learnt
    // once the window is up (which also has the local engine ready for the first press).
    if (!preferences.fromLanguageChosen() || !preferences.toLanguageChosen())
        first_frame::afterwards(&service, [&service] { service.loadLanguages(); });
}

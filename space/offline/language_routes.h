#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How the offline engine reaches a target language: the apertium modes that translate the text
// one after another (none for English) and the espeak-ng voice that speaks the result.
struct LanguageRoute {
    QStringList modes;
    QByteArray voice;
};

// The route for a pair of names from the program's language tables. Throws EngineError, naming
// the pair, when the names are unknown or the engine cannot serve the pair.
LanguageRoute languageRoute(const QString& source, const QString& target);

// The target names the engine serves, in table order.
QStringList servedTargets();

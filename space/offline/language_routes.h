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

// The route for a pair of language names, taken verbatim. Throws EngineError, naming the pair,
// when the engine cannot serve it.
LanguageRoute languageRoute(const QString& source, const QString& target);

// The target names the engine serves, in character-code order.
QStringList servedTargets();

#pragma once

#include "space/offline/apertium_pipeline.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// How the offline engine reaches a target language: the apertium modes that translate the text
// one after another (none for English) and the espeak-ng voice that speaks the result.
struct LanguageRoute {
    QStringList modes;
    QByteArray voice;
};

// The route for a pair of language names, taken verbatim, with the apertium modes installed.
// Throws an Unsupported Failure when the engine cannot serve the pair: one it has no route for, or
// one whose apertium pair is not installed, named with its Debian package.
LanguageRoute languageRoute(const QString& source, const QString& target,
                            const QSet<QString>& installedModes = installedApertiumModes());

// The target names the engine serves, in character-code order. A target whose apertium pair is
// not installed stays listed: choosing it tells the user which package to install.
QStringList servedTargets();

// One sentence for each served pair that the installed modes cannot translate, such as
// "English → French is not installed (package apertium-fra-cat).", in the order of the targets.
QStringList missingPairs(const QSet<QString>& installedModes = installedApertiumModes());

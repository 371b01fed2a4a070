#pragma once

#include <QByteArray>
#include <QStringList>

// The words of a written sentence as the recogniser's dictionary spells them: lower case, with
// apostrophes kept and every other mark a word break.
QStringList spokenWords(const QString& sentence);

// A trigram language model of the given sentences in ARPA text form, with interpolated
// Kneser-Ney smoothing: a word's lower-order chance comes from how many different contexts it
// follows, so a phrase heard in many sentences counts for more than one sentence said often.
// Sentences are wrapped in <s> and </s>; empty ones are skipped.
QByteArray arpaModel(const QStringList& sentences);

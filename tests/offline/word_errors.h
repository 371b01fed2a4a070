#pragma once

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

// The words of a text as recognition is judged: lower case, punctuation left out.
inline QStringList comparedWords(const QString& text) {
    static const QRegularExpression punctuation(QStringLiteral("[^\\w' ]"));
    return text.toLower().remove(punctuation).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Word substitutions, insertions and deletions that turn `reference` into `heard`.
inline qsizetype wordErrors(const QString& reference, const QString& heard) {
    const QStringList ref = comparedWords(reference);
    const QStringList hyp = comparedWords(heard);
    QList<qsizetype> row(hyp.size() + 1);
    for (qsizetype j = 0; j <= hyp.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[hyp.size()];
}

// Those errors over the number of reference words.
inline double wordErrorRate(const QString& reference, const QString& heard) {
    return double(wordErrors(reference, heard)) /
           double(std::max<qsizetype>(1, comparedWords(reference).size()));
}

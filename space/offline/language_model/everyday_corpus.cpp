/*
 * Lines are trimmed before they are tested, so an indented "#" or "[" line is dropped like any
 * other.
 */
#include "space/offline/language_model/everyday_corpus.h"

QStringList corpusSentences(const QString& text) {
    QStringList sentences;
    for (const QString& line : text.split(u'\n')) {
        const QString sentence = line.trimmed();
        if (!sentence.isEmpty() && !sentence.startsWith(u'#') && !sentence.startsWith(u'['))
            sentences += sentence;
    }
    return sentences;
}

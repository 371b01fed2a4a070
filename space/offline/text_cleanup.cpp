/*
 * Shapes recognised words into a sentence by splitting them at spaces, mending single words and
 * joining them again.
 */
#include "space/offline/text_cleanup.h"

#include <QSet>
#include <QStringList>

namespace {

// First words that make a spoken sentence a question.
const QSet<QString>& questionWords() {
    static const QSet<QString> words{
        "what",    "where",  "when",  "why",   "who",      "whom",     "whose",
        "which",   "how",    "is",    "are",   "am",       "was",      "were",
        "do",      "does",   "did",   "can",   "could",    "will",     "would",
        "shall",   "should", "may",   "might", "isn't",    "aren't",   "don't",
        "doesn't", "didn't", "can't", "won't", "wouldn't", "couldn't", "shouldn't",
    };
    return words;
}

} // namespace

QString tidyRecognisedText(const QString& words) {
    QStringList list = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Leaving here keeps first(), text[0] and back() below from reaching into something empty.
    if (list.isEmpty())
        return {};
    // Only the first word decides: "is it far" becomes "Is it far?", but "tell me why" ends in a
    // full stop.
    const bool question = questionWords().contains(list.first().toLower());
    for (QString& word : list) {
        // Catches "i" and forms such as "i'm", but leaves "it" alone.
        if (word == QLatin1String("i") || word.startsWith(QLatin1String("i'")))
            word[0] = QLatin1Char('I');
    }
    QString text = list.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    const QChar last = text.back();
    if (last != QLatin1Char('.') && last != QLatin1Char('?') && last != QLatin1Char('!'))
        text += question ? QLatin1Char('?') : QLatin1Char('.');
    return text;
}

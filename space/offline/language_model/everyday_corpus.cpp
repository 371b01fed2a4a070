#include "everyday_corpus.h"

#include <QFile>

QStringList everydaySentences() {
    QFile file(QStringLiteral(":/language_model/everyday-english.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList sentences;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString sentence = line.trimmed();
        if (!sentence.isEmpty() && !sentence.startsWith(u'#') && !sentence.startsWith(u'['))
            sentences += sentence;
    }
    return sentences;
}

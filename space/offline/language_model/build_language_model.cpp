// zarnu-language-model CORPUS.txt MODEL.lm: the trigram model of a corpus's sentences in ARPA
// form, made while the program is built so that the engine only has to read it.
#include "space/offline/language_model/arpa_model.h"
#include "space/offline/language_model/everyday_corpus.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarnu-language-model CORPUS.txt MODEL.lm\n");
        return 2;
    }
    QFile corpus(QFile::decodeName(argv[1]));
    if (!corpus.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QStringList sentences = corpusSentences(QString::fromUtf8(corpus.readAll()));
    QSaveFile model(QFile::decodeName(argv[2]));
    if (sentences.isEmpty() || !model.open(QIODevice::WriteOnly) ||
        model.write(arpaModel(sentences)) < 0 || !model.commit()) {
        std::fprintf(stderr, "cannot make %s\n", argv[2]);
        return 1;
    }
    return 0;
}

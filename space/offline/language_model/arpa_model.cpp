#include "space/offline/language_model/arpa_model.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

using Gram = std::vector<QString>;

constexpr int order = 3;

// What one order of the model knows about a context: how often each word followed it, and
// the totals that split the chance between seen words and the lower order.
struct Context {
    std::map<QString, double> followers;
    double total = 0;
};

// Counts per order: the top order counts words as seen; lower orders count the different
// words seen before each n-gram, except n-grams that open a sentence, which have none.
struct Counts {
    std::map<Gram, double> grams[order];
};

double discountFor(const std::map<Gram, double>& grams) {
    double once = 0, twice = 0;
    for (const auto& [gram, count] : grams) {
        if (count == 1)
            ++once;
        else if (count == 2)
            ++twice;
    }
    // The usual estimate n1 / (n1 + 2 n2), kept away from the ends for very small corpora.
    const double estimate = once + twice > 0 ? once / (once + 2 * twice) : 0.5;
    return std::clamp(estimate, 0.1, 0.9);
}

Counts countGrams(const QList<QStringList>& sentences) {
    std::map<Gram, std::set<QString>> predecessors[order];
    Counts counts;
    for (const QStringList& words : sentences) {
        QStringList padded = {QStringLiteral("<s>")};
        padded += words;
        padded += QStringLiteral("</s>");
        for (qsizetype end = 1; end < padded.size(); ++end) {
            for (int n = 1; n <= order && end - n + 1 >= 0; ++n) {
                const qsizetype start = end - n + 1;
                Gram gram(padded.begin() + start, padded.begin() + end + 1);
                if (n == order || start == 0)
                    counts.grams[n - 1][gram] += 1;
                else
                    predecessors[n - 1][gram].insert(padded[start - 1]);
            }
        }
    }
    for (int n = 0; n < order - 1; ++n) {
        for (const auto& [gram, before] : predecessors[n])
            counts.grams[n][gram] += double(before.size());
    }
    return counts;
}

QByteArray number(double value) {
    return QByteArray::number(value, 'f', 6);
}

} // namespace

QStringList spokenWords(const QString& sentence) {
    static const QRegularExpression breaks(QStringLiteral("[^\\w']+|_"));
    QStringList words;
    for (QString word : sentence.toLower().replace(QChar(0x2019), u'\'').split(breaks)) {
        while (word.startsWith(u'\''))
            word.remove(0, 1);
        while (word.endsWith(u'\''))
            word.chop(1);
        if (!word.isEmpty())
            words += word;
    }
    return words;
}

QByteArray arpaModel(const QStringList& sentences) {
    QList<QStringList> tokenised;
    for (const QString& sentence : sentences) {
        QStringList words = spokenWords(sentence);
        if (!words.isEmpty())
            tokenised += words;
    }
    const Counts counts = countGrams(tokenised);

    // Per order: each context's followers, and the chance of each n-gram after smoothing.
    std::map<Gram, Context> contexts[order];
    for (int n = 0; n < order; ++n) {
        for (const auto& [gram, count] : counts.grams[n]) {
            Context& context = contexts[n][Gram(gram.begin(), gram.end() - 1)];
            context.followers[gram.back()] += count;
            context.total += count;
        }
    }
    std::map<Gram, double> chance[order];
    std::map<Gram, double> backoff[order];
    // The floor under every word the model predicts (all but <s>).
    const double uniform = 1.0 / double(std::max<size_t>(counts.grams[0].size(), 1));
    for (int n = 0; n < order; ++n) {
        const double discount = discountFor(counts.grams[n]);
        for (const auto& [history, context] : contexts[n]) {
            const double spare = discount * double(context.followers.size()) / context.total;
            for (const auto& [word, count] : context.followers) {
                Gram gram = history;
                gram.push_back(word);
                const double lower =
                    n == 0 ? uniform : chance[n - 1].at(Gram(gram.begin() + 1, gram.end()));
                chance[n][gram] = std::max(count - discount, 0.0) / context.total + spare * lower;
            }
            if (n > 0)
                backoff[n - 1][history] = spare;
        }
    }
    // <s> is a context only: it is never predicted, so it has no chance of its own.
    QByteArray text = "\\data\\\n";
    for (int n = 0; n < order; ++n) {
        const qsizetype entries = qsizetype(chance[n].size()) + (n == 0 ? 1 : 0);
        text += "ngram " + QByteArray::number(n + 1) + "=" + QByteArray::number(entries) + "\n";
    }
    for (int n = 0; n < order; ++n) {
        text += "\n\\" + QByteArray::number(n + 1) + "-grams:\n";
        std::map<Gram, double> rows = chance[n];
        if (n == 0)
            rows[{QStringLiteral("<s>")}] = 0;
        for (const auto& [gram, probability] : rows) {
            QStringList words(gram.begin(), gram.end());
            text += probability > 0 ? number(std::log10(probability)) : QByteArray("-99");
            text += '\t' + words.join(u' ').toUtf8();
            if (n < order - 1) {
                const auto found = backoff[n].find(gram);
                if (found != backoff[n].end())
                    text += '\t' + number(std::log10(found->second));
            }
            text += '\n';
        }
    }
    text += "\n\\end\\\n";
    return text;
}

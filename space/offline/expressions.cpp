#include "space/offline/expressions.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <map>

namespace {

// Where in its sentence an expression has to stand to mean what its translation says.
enum class Place { Anywhere, Start, End, Whole };

struct Expression {
    const char* english;     // lower-case words; "..." stands for words apertium translates
    const char* translation; // UTF-8; "..." is where the translation of those words goes
    Place place;
    bool setApart; // an interjection: commas part it from the rest of its sentence
};

// Each one checked against what apertium-eng-spa (Debian 12) gives for it alone, which is
// wrong. Where two begin at the same word, the longer one wins, then the earlier one here.
// apertium translates the words after an expression on their own, so they do not agree with
// a noun in it: "the train station is closed" comes out "... está cerrado".
constexpr Expression englishToSpanish[] = {
    {"please", "por favor", Place::Start, true},
    {"please", "por favor", Place::End, true},
    {"excuse me", "perdone", Place::Start, true},
    {"i'm sorry", "lo siento", Place::Start, true},
    {"i am sorry", "lo siento", Place::Start, true},
    {"sorry", "perdón", Place::Start, true},
    {"good afternoon", "buenas tardes", Place::Anywhere, true},
    {"good evening", "buenas tardes", Place::Anywhere, true},
    {"good night", "buenas noches", Place::Anywhere, true},
    {"how are you", "cómo está", Place::End, true},
    {"how are you doing", "cómo está", Place::End, true},
    {"nice to meet you", "mucho gusto", Place::Anywhere, true},
    {"pleased to meet you", "mucho gusto", Place::Anywhere, true},
    {"see you tomorrow", "hasta mañana", Place::Anywhere, true},
    {"see you soon", "hasta pronto", Place::Anywhere, true},
    {"have a nice day", "que tenga un buen día", Place::Anywhere, true},
    {"thanks a lot", "muchas gracias", Place::Anywhere, true},
    {"thank you so much", "muchas gracias", Place::Anywhere, true},
    {"fine thank you", "bien, gracias", Place::Start, true},
    {"fine thanks", "bien, gracias", Place::Start, true},
    {"i'm fine", "estoy bien", Place::Start, true},
    {"i am fine", "estoy bien", Place::Start, true},
    {"you're welcome", "de nada", Place::Whole, false},
    {"you are welcome", "de nada", Place::Whole, false},
    {"no", "no", Place::Whole, false},
    {"how much does it cost", "cuánto cuesta", Place::Anywhere, false},
    {"how much does ... cost", "cuánto cuesta ...", Place::Anywhere, false},
    {"how much do ... cost", "cuánto cuestan ...", Place::Anywhere, false},
    {"how much do i owe you", "cuánto le debo", Place::Anywhere, false},
    {"what time is it", "qué hora es", Place::Anywhere, false},
    {"where are you from", "de dónde es", Place::Whole, false},
    {"where is", "dónde está", Place::Anywhere, false},
    {"where's", "dónde está", Place::Anywhere, false},
    {"where are", "dónde están", Place::Anywhere, false},
    {"is there", "hay", Place::Start, false},
    {"are there", "hay", Place::Start, false},
    {"the train station", "la estación de tren", Place::Anywhere, false},
    {"the bus station", "la estación de autobuses", Place::Anywhere, false},
    {"call an ambulance", "llame a una ambulancia", Place::Start, false},
    {"call the police", "llame a la policía", Place::Start, false},
    {"call a doctor", "llame a un médico", Place::Start, false},
    {"watch out", "cuidado", Place::Start, true},
};

const QString gapMark = QStringLiteral("...");

struct Rule {
    QRegularExpression pattern; // captures the gap's words, if it has a gap
    QStringList translation;    // before and after the gap
    bool setApart;
};

// Matches the expression's words in a sentence without its closing punctuation: any case,
// either apostrophe, commas or spaces between words, never inside a longer word.
QRegularExpression patternOf(const Expression& expression) {
    QStringList words;
    for (const QString& word : QString::fromUtf8(expression.english).split(QLatin1Char(' '))) {
        if (word == gapMark) {
            words << QStringLiteral("(.+?)");
            continue;
        }
        QStringList parts;
        for (const QString& part : word.split(QLatin1Char('\'')))
            parts << QRegularExpression::escape(part);
        words << parts.join(QStringLiteral("['’]"));
    }
    QString pattern = QStringLiteral("(?<![\\w'’])") + words.join(QStringLiteral("[\\s,]+")) +
                      QStringLiteral("(?![\\w'’])");
    if (expression.place == Place::Start || expression.place == Place::Whole)
        pattern.prepend(QLatin1Char('^'));
    if (expression.place == Place::End || expression.place == Place::Whole)
        pattern.append(QLatin1Char('$'));
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

template <std::size_t N> QList<Rule> rulesOf(const Expression (&expressions)[N]) {
    QList<Rule> rules;
    for (const Expression& expression : expressions) {
        QStringList translation;
        for (const QString& part : QString::fromUtf8(expression.translation).split(gapMark))
            translation << part.trimmed();
        rules.append(Rule{patternOf(expression), translation, expression.setApart});
    }
    return rules;
}

const QList<Rule>& rulesFor(const QString& mode) {
    static const std::map<QString, QList<Rule>> rules{
        {QStringLiteral("eng-spa"), rulesOf(englishToSpanish)}};
    static const QList<Rule> none;
    const auto found = rules.find(mode);
    return found == rules.end() ? none : found->second;
}

enum class Kind { English, Fixed, Stop };

struct Piece {
    Kind kind;
    QString text;   // the translation (English pieces: once translated), or the stop
    QString source; // English pieces: the words for apertium
    bool startsSentence = false;
    bool setApart = false;
};

const QRegularExpression& commasAtStart() {
    static const QRegularExpression commas(QStringLiteral("^[\\s,]+"));
    return commas;
}

const QRegularExpression& commasAtEnd() {
    static const QRegularExpression commas(QStringLiteral("[\\s,]+$"));
    return commas;
}

void addEnglish(QList<Piece>& pieces, const QString& words) {
    if (!words.trimmed().isEmpty())
        pieces.append(Piece{Kind::English, {}, words.trimmed()});
}

void addFixed(QList<Piece>& pieces, const QString& translation, bool setApart) {
    if (!translation.isEmpty())
        pieces.append(Piece{Kind::Fixed, translation, {}, false, setApart});
}

// One sentence, without its closing punctuation, cut into pieces at the expressions it holds;
// empty when it holds none.
QList<Piece> sentencePieces(const QString& sentence, const QList<Rule>& rules) {
    QList<Piece> pieces;
    qsizetype from = 0;
    for (;;) {
        const Rule* best = nullptr;
        QRegularExpressionMatch bestMatch;
        for (const Rule& rule : rules) {
            const QRegularExpressionMatch match = rule.pattern.match(sentence, from);
            if (match.hasMatch() && (!best || match.capturedStart() < bestMatch.capturedStart() ||
                                     (match.capturedStart() == bestMatch.capturedStart() &&
                                      match.capturedLength() > bestMatch.capturedLength()))) {
                best = &rule;
                bestMatch = match;
            }
        }
        if (!best)
            break;
        addEnglish(pieces, sentence.mid(from, bestMatch.capturedStart() - from));
        addFixed(pieces, best->translation.first(), best->setApart);
        if (best->translation.size() > 1) {
            addEnglish(pieces, bestMatch.captured(1));
            addFixed(pieces, best->translation.last(), best->setApart);
        }
        from = bestMatch.capturedEnd();
    }
    if (pieces.isEmpty())
        return {};
    addEnglish(pieces, sentence.mid(from));
    pieces.first().startsSentence = true;
    // A set-apart expression brings its own commas: those of the words beside it go.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].setApart)
            continue;
        if (i > 0 && pieces[i - 1].kind == Kind::English)
            pieces[i - 1].source.remove(commasAtEnd());
        if (i + 1 < pieces.size() && pieces[i + 1].kind == Kind::English)
            pieces[i + 1].source.remove(commasAtStart());
    }
    pieces.removeIf(
        [](const Piece& piece) { return piece.kind == Kind::English && piece.source.isEmpty(); });
    return pieces;
}

// The pieces of a text: the sentences with expressions cut up, each followed by its closing
// punctuation, and runs of sentences without any kept whole. Empty when there is no
// expression in the text at all.
QList<Piece> textPieces(const QString& text, const QList<Rule>& rules) {
    static const QRegularExpression sentenceEnd(QStringLiteral("[.?!]+(?=\\s|$)"));
    QList<Piece> pieces;
    QString plain;
    bool found = false;
    const auto flushPlain = [&] {
        if (!plain.trimmed().isEmpty())
            pieces.append(Piece{Kind::English, {}, plain.trimmed(), true});
        plain.clear();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch end = sentenceEnd.match(text, at);
        const qsizetype next = end.hasMatch() ? end.capturedEnd() : text.size();
        const QString sentence =
            text.mid(at, (end.hasMatch() ? end.capturedStart() : text.size()) - at).trimmed();
        const QList<Piece> cut = sentencePieces(sentence, rules);
        if (cut.isEmpty()) {
            plain += text.mid(at, next - at);
        } else {
            flushPlain();
            pieces += cut;
            if (end.hasMatch())
                pieces.append(Piece{Kind::Stop, end.captured()});
            found = true;
        }
        at = next;
    }
    if (!found)
        return {};
    flushPlain();
    return pieces;
}

// apertium gives whatever it is handed a capital letter; inside a sentence only a name that
// was written with one keeps it.
bool startsWithName(const QString& english) {
    if (english.isEmpty() || !english.front().isUpper())
        return false;
    static const QRegularExpression pronounI(QStringLiteral("^I(?![\\w])"));
    return !pronounI.match(english).hasMatch();
}

QString joined(QList<Piece> pieces) {
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.kind != Kind::Stop && !piece.text.isEmpty()) {
            if (piece.startsSentence)
                piece.text[0] = piece.text[0].toUpper();
            else if (!startsWithName(piece.source))
                piece.text[0] = piece.text[0].toLower();
        }
        if (i > 0 && piece.kind != Kind::Stop) {
            const bool parted = !piece.startsSentence && (piece.setApart || pieces[i - 1].setApart);
            text += parted ? QStringLiteral(", ") : QStringLiteral(" ");
        }
        text += piece.text;
    }
    return text;
}

} // namespace

QCoro::Task<QString> translateWithExpressions(ApertiumPipeline& pipeline, QString mode,
                                              QString text) {
    QList<Piece> pieces = textPieces(text, rulesFor(mode));
    if (pieces.isEmpty())
        co_return co_await pipeline.translate(std::move(text));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind != Kind::English)
            continue;
        const QString translation = co_await pipeline.translate(pieces[i].source);
        pieces[i].text = translation;
    }
    co_return joined(std::move(pieces));
}

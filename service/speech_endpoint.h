#pragma once

#include "client/file_value.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

namespace gradio {
class Client;
}

// One language a Space offers: the name shown and stored, and the value its dropdown takes.
struct LanguageChoice {
    QString name;
    QString value;
    bool operator==(const LanguageChoice&) const = default;
};

// The endpoint through which a Space turns a recording into translated speech, as its API
// description shows it: the seven-input "/run" of the first SeamlessM4T Space, or "/s2st"
// (recording, source language, target language) of its successor. Both give the translated
// speech and text first; the app's own Space adds what it heard as an output named
// "Recognised text".
struct SpeechEndpoint {
    enum class Shape { Run, S2st };

    Shape shape = Shape::Run;
    QString name;
    // The languages of the endpoint's two language dropdowns; empty when the Space lists none.
    QList<LanguageChoice> sourceLanguages;
    QList<LanguageChoice> targetLanguages;
    // Where among the outputs the recognised text comes; -1 when the Space does not give it.
    int recognisedOutput = -1;

    // The job's inputs; the language names go as the Space's dropdowns spell them.
    QVariantList inputs(const gradio::FileValue& recording, const QString& from,
                        const QString& to) const;
};

// What the connected Space offers. Throws an Undescribed Failure when the Space described no API
// and a NoSpeechTranslation one when it has neither endpoint.
SpeechEndpoint speechEndpoint(const gradio::Client& client);

// The translated speech's address and, when the Space gave them, the translated text and the
// text it heard.
struct Translation {
    QString speech;
    QString text;
    QString recognised;
};

// Reads a job's data event: the first output holds the speech's address in "data", a second
// output that is text is the translated text, and the output at `recognisedOutput`, when it is
// text, the recognised text. Throws an Unusable Failure without the speech.
Translation readTranslation(const QJsonObject& dataEvent, int recognisedOutput = -1);

#pragma once

#include <QString>

// Recognised speech comes as bare lower-case words. This gives it the shape of a written
// sentence before translation: single spaces, "I" in capitals, a capital first letter, and a
// question mark after a question or else a full stop.
QString tidyRecognisedText(const QString& words);

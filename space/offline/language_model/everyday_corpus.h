#pragma once

#include <QStringList>

// The sentences of a corpus file such as everyday-english.txt: one a line, with "#" comment
// lines and "[group]" lines left out.
QStringList corpusSentences(const QString& text);

#pragma once

#include <QStringList>

// The everyday sentences the recogniser's own language model is built from, as written in
// everyday-english.txt (built into the program): comment and group lines left out.
QStringList everydaySentences();

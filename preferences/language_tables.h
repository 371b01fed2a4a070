#pragma once

#include <QStringList>

// Language names the Space takes verbatim, in character-code order.
const QStringList& sourceLanguages();
const QStringList& targetLanguages();

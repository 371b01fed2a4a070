#pragma once

#include <QList>

// The samples with a faint, even hiss added (about -60 dBFS), the same for the same samples.
// The recogniser's model learnt from recordings that are never quite silent: digital silence
// (a synthetic voice's pauses, a virtual or muted microphone, padding) otherwise throws off its
// noise and level estimates for the whole utterance.
QList<qint16> withNoiseFloor(const QList<qint16>& samples);

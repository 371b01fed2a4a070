#pragma once

#include <QList>

// Speech that holds nothing above 4 kHz (an 8 kHz recording, a headset in call mode) at 16 kHz:
// the recogniser's model learnt from wide-band speech and hears the empty upper band as a
// mismatch on every sound.

// Whether 16 kHz mono samples have (next to) no sound between 4.5 and 8 kHz, while having some.
bool isNarrowBand(const QList<qint16>& samples);

// The samples with a quieter mirror image of the 0-4 kHz band laid into 4-8 kHz, the way
// simple upsampling leaves one: the upper band then moves with the speech as the model expects.
QList<qint16> withMirroredUpperBand(const QList<qint16>& samples, double gain);

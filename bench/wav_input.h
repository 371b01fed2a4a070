#pragma once

#include "audio_format/wav.h"
#include "failure/failure.h"

#include <QFile>
#include <QString>

// The WAV file a benchmark program reads its speech from. Throws an Unusable Failure, saying why,
// when it cannot be opened or read as WAV.
inline Pcm16 readWavInput(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Failure(Cause::Unusable, in.errorString());
    return wav::decode(in.readAll());
}

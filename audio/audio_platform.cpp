/*
 * Joins recorded pieces into one blob and keeps blobs in memory under random locators; a blob
 * stays in the hash until its locator is released.
 */
#include "audio/audio_platform.h"

#include <QUuid>

AudioBlob AudioPlatform::join(const QList<QByteArray>& pieces, const QString& mediaType) {
    AudioBlob blob{{}, mediaType};
    for (const QByteArray& piece : pieces)
        blob.bytes += piece;
    return blob;
}

// Each call draws a new UUID, so a blob stored twice gets two locators, each released on its own.
QString AudioPlatform::makeLocator(const AudioBlob& blob) {
    const QString locator =
        QStringLiteral("blob:zarnu/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_locators.insert(locator, blob);
    return locator;
}

QCoro::Task<AudioBlob> AudioPlatform::readLocator(const QString& locator) {
    const auto found = m_locators.constFind(locator);
    if (found == m_locators.constEnd())
        throw Failure(Cause::Unusable, QStringLiteral("No recording is kept under ") + locator);
    co_return *found;
}

void AudioPlatform::releaseLocator(const QString& locator) {
    m_locators.remove(locator);
}

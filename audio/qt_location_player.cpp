#include "audio/qt_location_player.h"

#include "audio/qt_audio_devices.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {
bool isNetworkAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

QtLocationPlayer::QtLocationPlayer(const QString& location)
    : m_player(new QMediaPlayer(this)),
      m_output(new QAudioOutput(qtaudio::outputDevice(QString()), this)) {
    m_player->setAudioOutput(m_output);
    setSource(location);
}

QtLocationPlayer::~QtLocationPlayer() {
    stop();
}

void QtLocationPlayer::setSource(const QString& location) {
    const QUrl url(location, QUrl::StrictMode);
    m_url = isNetworkAddress(url) ? url : QUrl();
    m_player->setSource(QUrl());
    m_player->setSource(m_url);
}

QCoro::Task<void> QtLocationPlayer::setOutputDevice(const QString& deviceId) {
    m_output->setDevice(qtaudio::outputDevice(deviceId));
    co_return;
}

void QtLocationPlayer::play() {
    if (m_url.isEmpty())
        return;
    // Played to its end, the source would be sought back to its start; one that failed to load is
    // given a new start too.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
        m_player->setSource(QUrl());
    if (m_player->source().isEmpty())
        m_player->setSource(m_url);
    m_player->play();
}

void QtLocationPlayer::stop() {
    // Qt's own stop seeks back to the start, as a play after the end would.
    m_player->setSource(QUrl());
}

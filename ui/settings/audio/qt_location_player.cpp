#include "qt_location_player.h"

#include "qt_audio_devices.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {
bool isNetworkAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

QtLocationPlayer::QtLocationPlayer(const QString& location)
    : m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    setSource(location);
}

QtLocationPlayer::~QtLocationPlayer() {
    m_player->stop();
}

void QtLocationPlayer::setSource(const QString& location) {
    const QUrl url(location, QUrl::StrictMode);
    m_playable = isNetworkAddress(url);
    m_player->stop();
    m_player->setSource(m_playable ? url : QUrl());
}

QCoro::Task<void> QtLocationPlayer::setOutputDevice(const QString& deviceId) {
    m_output->setDevice(qtaudio::outputDevice(deviceId));
    co_return;
}

void QtLocationPlayer::play() {
    if (m_playable)
        m_player->play();
}

void QtLocationPlayer::stop() {
    m_player->stop();
}

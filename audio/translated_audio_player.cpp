/*
 * Keeps one platform player for the object's whole life. Playback is started first and the chosen
 * device set after it, as a detached task, so nothing here waits for the switch. A new source or a
 * replay goes to that same player, which is why neither sets the device again.
 */
#include "audio/translated_audio_player.h"

#include "audio/audio_platform.h"
#include "background/detached_task.h"
#include "preferences/preferences.h"

#include <QDebug>

TranslatedAudioPlayer::TranslatedAudioPlayer(AudioPlatform& platform, Preferences& preferences,
                                             const QString& source, QObject* parent)
    : QObject(parent), m_player(platform.createLocationPlayer(source)), m_preferences(preferences),
      m_source(source) {
    m_player->play();
    // A new player is on the default device already.
    if (!preferences.outputDevice().isEmpty())
        applyOutputDevice();
    connect(&preferences, &Preferences::outputDeviceChanged, this,
            &TranslatedAudioPlayer::applyOutputDevice);
}

TranslatedAudioPlayer::~TranslatedAudioPlayer() {
    m_player->stop();
}

void TranslatedAudioPlayer::setSource(const QString& source) {
    m_source = source;
    m_player->setSource(source);
    m_player->play();
}

void TranslatedAudioPlayer::replay() {
    m_player->stop();
    m_player->play();
}

void TranslatedAudioPlayer::applyOutputDevice() {
    const QString deviceId = m_preferences.outputDevice();
    // The task comes in as a parameter, which lives in the coroutine's frame; a capture would be
    // gone with the lambda while the coroutine is still suspended.
    startDetached(
        [](QCoro::Task<void> setting) -> QCoro::Task<void> {
            try {
                co_await std::move(setting);
            } catch (const Failure& failure) {
                // The player stays on the device it had and goes on playing there.
                qWarning().noquote() << "Error setting output device:" << failure.detail();
            }
        }(m_player->setOutputDevice(deviceId)),
        QStringLiteral("Setting the output device failed"));
}

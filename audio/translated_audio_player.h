#pragma once

#include <QObject>
#include <QString>
#include <memory>

class AudioPlatform;
class AudioPlayer;
class Preferences;

// Plays each translation once, at once, on the output device of the preferences (following its
// changes), or on the default playback device while none is chosen or the chosen one fails; a
// replay plays it again. Destroying it silences it.
class TranslatedAudioPlayer : public QObject {
    Q_OBJECT
public:
    TranslatedAudioPlayer(AudioPlatform& platform, Preferences& preferences, const QString& source,
                          QObject* parent = nullptr);
    ~TranslatedAudioPlayer() override;

    const QString& source() const { return m_source; }
    // Cuts off what plays and plays the new source from its start, on the same device.
    void setSource(const QString& source);
    // Cuts off what plays and plays the same source again from its start, on the same device.
    void replay();

private:
    void applyOutputDevice();

    std::unique_ptr<AudioPlayer> m_player;
    Preferences& m_preferences;
    QString m_source;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

class QtAudioPlatform;

// Helpers for tests that use the test environment's PulseAudio server: speech made with flite,
// the virtual microphone fed through its sink, and what reaches a playback device's monitor.
namespace soundcheck {

// Root mean square of 16-bit little-endian samples, 0 (silence) … 1 (full scale).
double rms(const QByteArray& pcm16);
double rms(const QList<qint16>& samples);

// A WAV file of the text spoken by flite (8 kHz mono) in dir.
QString speak(const QString& dir, const QString& text);
// Plays a sound file into the virtual microphone's feed; returns when it has played.
bool feedMicrophone(const QString& wavPath);

// Records the default microphone through the platform's recorder while the sound file is fed
// into it, and gives back the joined recording, or a text saying what went wrong. `captured`
// counts the bytes of sound the microphone delivered while the recorder ran.
QByteArray recordMicrophone(QtAudioPlatform& platform, const QString& wavPath,
                            qsizetype* captured = nullptr);

// Records a playback device's monitor (16 kHz mono 16-bit) from construction until stop().
class MonitorTap {
public:
    explicit MonitorTap(const QString& sink);
    ~MonitorTap();
    // Waits until at least seconds of sound have arrived, stops and returns them.
    QByteArray stop(double seconds);

private:
    QProcess m_parec;
    QByteArray m_pcm;
};

} // namespace soundcheck

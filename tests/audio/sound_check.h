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

// A WAV file of the text spoken by flite (8 kHz mono) in dir, named after `name`.
QString speak(const QString& dir, const QString& text,
              const QString& name = QStringLiteral("speech"));

// The sinks that the test environment's two virtual microphones hear: virtual_mic (the default
// microphone) and virtual_mic_2.
QString firstFeed();
QString secondFeed();
// Makes a device the sound server's default playback device or microphone, as the system's sound
// settings would.
void setDefaultSink(const QString& sink);
void setDefaultSource(const QString& source);
// Plays a sound file into a microphone's feed; returns when it has played.
bool feedMicrophone(const QString& wavPath, const QString& feed = firstFeed());

// What a recording through the platform's recorder gave.
struct Recording {
    // The joined recording, or a text saying what went wrong.
    QByteArray bytes;
    // The bytes of sound the microphone delivered while the recorder ran.
    qsizetype captured = 0;
    double level = 0;
    bool fellBack = false;
};
// Records the microphone with this id (empty: the default one) through the platform's recorder
// while the sound file is fed into `feed`.
Recording record(QtAudioPlatform& platform, const QString& microphone, const QString& wavPath,
                 const QString& feed);
// Records the default microphone while the sound file is fed into it: the joined recording, or a
// text saying what went wrong.
QByteArray recordMicrophone(QtAudioPlatform& platform, const QString& wavPath,
                            qsizetype* captured = nullptr);

// Records a playback device's monitor (16 kHz mono 16-bit) from construction until stop().
class MonitorTap {
public:
    explicit MonitorTap(const QString& sink);
    ~MonitorTap();
    // Waits until the device's sound reaches the tap, silence included: whatever the device plays
    // from then on is in what stop() returns. False if it never does within five seconds.
    bool waitListening();
    // Waits until the last tenth of a second heard is louder than `level` (root mean square).
    // False if it never is within five seconds.
    bool waitLouderThan(double level);
    // Waits until at least seconds of sound have arrived, stops and returns them.
    QByteArray stop(double seconds);

private:
    QProcess m_parec;
    QByteArray m_pcm;
};

} // namespace soundcheck

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>

// Helpers for tests that use the test environment's PulseAudio server: speech made with flite,
// the virtual microphone fed through its sink, and what reaches a playback device's monitor.
namespace soundcheck {

struct Wav {
    int format = 0; // 1: PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray samples; // the data chunk
};

// The fields of a RIFF/WAVE file, or nothing when it is not one.
std::optional<Wav> parseWav(const QByteArray& bytes);
// Root mean square of 16-bit little-endian samples, 0 (silence) … 1 (full scale).
double rms(const QByteArray& pcm16);

// A WAV file of the text spoken by flite (8 kHz mono) in dir.
QString speak(const QString& dir, const QString& text);
// Plays a sound file into the virtual microphone's feed; returns when it has played.
bool feedMicrophone(const QString& wavPath);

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

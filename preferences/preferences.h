#pragma once

#include "preferences/audio_device.h"
#include "preferences/preference_storage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

// The user's stored choices and the current lists of playback devices and microphones, shared by
// every screen. Each choice is written through to storage when it is updated; its NOTIFY signal
// fires only when the value actually changes.
//
// outputDevice, monitorDevice and microphone hold a device identifier, or an empty text when no
// device is chosen: the system's default playback device or microphone, or no monitor.
class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString fromLanguage READ fromLanguage NOTIFY fromLanguageChanged)
    Q_PROPERTY(QString toLanguage READ toLanguage NOTIFY toLanguageChanged)
    Q_PROPERTY(QString outputDevice READ outputDevice NOTIFY outputDeviceChanged)
    // The playback device on which the chosen microphone is heard; empty for none.
    Q_PROPERTY(QString monitorDevice READ monitorDevice NOTIFY monitorDeviceChanged)
    Q_PROPERTY(QList<AudioDevice> devices READ devices NOTIFY devicesChanged)
    // The microphone recorded from, and the microphones listed.
    Q_PROPERTY(QString microphone READ microphone NOTIFY microphoneChanged)
    Q_PROPERTY(QList<AudioDevice> microphones READ microphones NOTIFY microphonesChanged)
    // The translation service chosen on the settings screen ("local" unless another was
    // chosen) and the Space typed under "Other Space…".
    Q_PROPERTY(QString service READ service NOTIFY serviceChanged)
    Q_PROPERTY(QString otherSpace READ otherSpace NOTIFY otherSpaceChanged)
    // Why the choices cannot be saved, in the user's words; empty while they are saved.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    // Reads the choices from the storage, writing nothing.
    explicit Preferences(std::unique_ptr<PreferenceStorage> storage, QObject* parent = nullptr);
    ~Preferences() override;

    QString theme() const { return m_theme; }
    QString fromLanguage() const { return m_fromLanguage; }
    QString toLanguage() const { return m_toLanguage; }
    QString outputDevice() const { return m_outputDevice; }
    QString monitorDevice() const { return m_monitorDevice; }
    QList<AudioDevice> devices() const { return m_devices; }
    QString microphone() const { return m_microphone; }
    QList<AudioDevice> microphones() const { return m_microphones; }
    QString service() const { return m_service; }
    QString otherSpace() const { return m_otherSpace; }
    QString saveProblem() const { return m_saveProblem; }

    Q_INVOKABLE void updateTheme(const QString& value);
    Q_INVOKABLE void updateFromLanguage(const QString& value);
    Q_INVOKABLE void updateToLanguage(const QString& value);
    Q_INVOKABLE void updateOutputDevice(const QString& value);
    Q_INVOKABLE void updateMonitorDevice(const QString& value);
    Q_INVOKABLE void updateMicrophone(const QString& value);
    Q_INVOKABLE void updateService(const QString& value);
    Q_INVOKABLE void updateOtherSpace(const QString& value);

    // The pair in force while a language has not been chosen (a first start), as the service
    // offers them; a language the user has chosen stays. Nothing is stored.
    void setLanguageDefaults(const QString& from, const QString& to);
    // Whether the user has chosen the language, or it is still the first start's default.
    bool fromLanguageChosen() const { return m_fromLanguageChosen; }
    bool toLanguageChosen() const { return m_toLanguageChosen; }

    // Replace the device lists; they are never stored.
    void setDevices(const QList<AudioDevice>& devices);
    void setMicrophones(const QList<AudioDevice>& microphones);

    // The value stored under the key, or the fallback when the key is missing, holds the empty
    // text or holds text that is not JSON (which then leaves the storage with the next write). A
    // JSON value that is not a string is taken as it is: null and false become the empty text,
    // anything else its JSON text.
    QString readPreference(const QString& key, const QString& fallback);

signals:
    void themeChanged();
    void fromLanguageChanged();
    void toLanguageChanged();
    void outputDeviceChanged();
    void monitorDeviceChanged();
    void devicesChanged();
    void microphoneChanged();
    void microphonesChanged();
    void serviceChanged();
    void otherSpaceChanged();
    void saveProblemChanged();

private:
    using Signal = void (Preferences::*)();
    void writeThrough(const QString& key, const QString& value, QString& field, Signal changed);
    void reportSaving(const QString& key);

    std::unique_ptr<PreferenceStorage> m_storage;
    QString m_theme;
    QString m_fromLanguage;
    QString m_toLanguage;
    bool m_fromLanguageChosen = false;
    bool m_toLanguageChosen = false;
    QString m_outputDevice;
    QString m_monitorDevice;
    QList<AudioDevice> m_devices;
    QString m_microphone;
    QList<AudioDevice> m_microphones;
    QString m_service;
    QString m_otherSpace;
    QString m_saveProblem;
};

#pragma once

#include <QString>
#include <QStringList>

// The keys under which the choices are stored; nothing else belongs in the storage.
namespace preference_keys {

inline const QString theme = QStringLiteral("theme");
inline const QString fromLanguage = QStringLiteral("fromlang");
inline const QString toLanguage = QStringLiteral("tolang");
inline const QString outputDevice = QStringLiteral("outputdevice");
// The playback device that monitors the microphone, stored under its first name.
inline const QString monitorDevice = QStringLiteral("inputdevice");
inline const QString microphone = QStringLiteral("microphone");
inline const QString service = QStringLiteral("service");
inline const QString otherSpace = QStringLiteral("otherspace");

inline QStringList all() {
    return {theme,         fromLanguage, toLanguage, outputDevice,
            monitorDevice, microphone,   service,    otherSpace};
}

} // namespace preference_keys

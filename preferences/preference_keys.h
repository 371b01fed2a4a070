#pragma once

#include <QString>
#include <QStringList>

// The keys under which the choices are stored; nothing else belongs in the storage.
namespace preference_keys {

inline const QString theme = QStringLiteral("theme");
inline const QString fromLanguage = QStringLiteral("fromlang");
inline const QString toLanguage = QStringLiteral("tolang");
inline const QString outputDevice = QStringLiteral("outputdevice");
inline const QString inputDevice = QStringLiteral("inputdevice");
inline const QString microphone = QStringLiteral("microphone");
inline const QString service = QStringLiteral("service");
inline const QString otherSpace = QStringLiteral("otherspace");

inline QStringList all() {
    return {theme,       fromLanguage, toLanguage, outputDevice,
            inputDevice, microphone,   service,    otherSpace};
}

} // namespace preference_keys

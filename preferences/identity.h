#pragma once

#include <QString>

// Who the program is: its name, version and the identifier that names its per-user data.
namespace identity {

inline const QString productName = QStringLiteral("Zarnu");
// The version and the identifier come from the build, which also names the installed files by them.
inline const QString version = QStringLiteral(ZARNU_VERSION);
inline const QString identifier = QStringLiteral(ZARNU_APP_ID);

// Sets the application's name, version and organisation from the identity.
void apply();

} // namespace identity

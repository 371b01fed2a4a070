#pragma once

#include <QString>

// Who the program is: its name, version and the identifier that names its per-user data.
namespace identity {

inline const QString productName = QStringLiteral("Zarnu");
inline const QString version = QStringLiteral("0.0.0");
inline const QString identifier = QStringLiteral("app.zarnu.zarnu");

// Sets the application's name, version and organisation from the identity.
void apply();

} // namespace identity

#include "preferences/identity.h"

#include <QCoreApplication>

namespace identity {

void apply() {
    QCoreApplication::setApplicationName(productName);
    QCoreApplication::setApplicationVersion(version);
    QCoreApplication::setOrganizationDomain(identifier.section(QLatin1Char('.'), 0, 1));
    // Per-user files and the default settings store live in a folder named by the identifier.
    QCoreApplication::setOrganizationName(identifier);
}

} // namespace identity

#include "identity.h"

#include <QCoreApplication>

namespace identity {

void apply() {
    QCoreApplication::setApplicationName(productName);
    QCoreApplication::setApplicationVersion(version);
    QCoreApplication::setOrganizationDomain(identifier.section(QLatin1Char('.'), 0, 1));
}

} // namespace identity

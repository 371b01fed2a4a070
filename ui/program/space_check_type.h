#pragma once

#include "service/space_check.h"

#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// A Space check made by QML: it checks with the access token of the program's token store.
class SpaceCheckType : public SpaceCheck, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SpaceCheck)

public:
    using SpaceCheck::SpaceCheck;

    void classBegin() override;
    void componentComplete() override {}
};

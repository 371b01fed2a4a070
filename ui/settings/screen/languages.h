#pragma once

#include "preferences/language_tables.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The two tables for QML.
class Languages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList sourceLanguages READ source CONSTANT)
    Q_PROPERTY(QStringList targetLanguages READ target CONSTANT)

public:
    using QObject::QObject;
    QStringList source() const { return sourceLanguages(); }
    QStringList target() const { return targetLanguages(); }
};

#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Language names the Space takes verbatim, in character-code order.
const QStringList& sourceLanguages();
const QStringList& targetLanguages();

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

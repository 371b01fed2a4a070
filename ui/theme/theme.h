#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The shared look: the dark-mode switch and the named colours of the palette.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    // A colour by family and shade, such as ("dark", 950); invalid when the palette has no such
    // shade.
    Q_INVOKABLE static QColor color(const QString& family, int shade);
    // The light-mode value or the dark-mode value, whichever is in force.
    Q_INVOKABLE QColor pair(const QColor& light, const QColor& dark) const {
        return m_dark ? dark : light;
    }

signals:
    void darkChanged();

private:
    explicit Theme(QObject* parent = nullptr) : QObject(parent) {}
    bool m_dark = true;
};

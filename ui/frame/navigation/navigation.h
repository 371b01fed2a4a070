#pragma once

#include "ui/frame/navigation/history.h"
#include "ui/frame/navigation/screen_failure.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;

// Which place the interface shows, the screen for it, and the failure that replaced it.
// One per QML engine.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString place READ place NOTIFY placeChanged)
    // Creates the screen of the current place; replaced by another component only when the place
    // changes to one shown by another screen, so a screen is kept across places that share it.
    Q_PROPERTY(QQmlComponent* screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failedChanged)
    Q_PROPERTY(QString failureDescription READ failureDescription NOTIFY failedChanged)

public:
    explicit Navigation(QQmlEngine* engine, QObject* parent = nullptr);
    static Navigation* create(QQmlEngine* engine, QJSEngine*);
    // The engine's navigation, created if need be.
    static Navigation* of(QQmlEngine* engine);

    QString place() const { return m_history.current(); }
    QQmlComponent* screen();
    bool failed() const { return m_failure.has_value(); }
    QString failureMessage() const;
    QString failureDescription() const;

    // Goes to the place a link target leads to from the screen shown now.
    Q_INVOKABLE void follow(const QString& target);
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool forward();

    // Reports a failure while the frame or a screen was drawn: it is logged now, and the error
    // screen replaces the frame once the current drawing step has returned.
    void fail(const ScreenFailure& failure);

signals:
    void placeChanged();
    void screenChanged();
    void failedChanged();

private:
    void show(const QString& previousPlace);
    QQmlComponent* componentFor(const QUrl& url);

    QQmlEngine* m_engine;
    History m_history;
    QUrl m_screenUrl;
    QHash<QUrl, QQmlComponent*> m_components;
    std::optional<ScreenFailure> m_failure;
    // Counts changes of place, so that a failure reported for an earlier place is dropped.
    quint64 m_visit = 0;
    bool m_failurePending = false;
};

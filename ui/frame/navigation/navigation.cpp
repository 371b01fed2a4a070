#include "ui/frame/navigation/navigation.h"

#include "ui/frame/navigation/places.h"
#include "ui/frame/navigation/screen_table.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>

Navigation::Navigation(QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine),
      m_screenUrl(screen_table::url(places::match(place()).screen)) {}

Navigation* Navigation::create(QQmlEngine* engine, QJSEngine*) {
    return new Navigation(engine);
}

Navigation* Navigation::of(QQmlEngine* engine) {
    static const int type = qmlTypeId("Zarnu.Frame", 1, 0, "Navigation");
    return engine->singletonInstance<Navigation*>(type);
}

QQmlComponent* Navigation::screen() {
    return componentFor(m_screenUrl);
}

QString Navigation::failureMessage() const {
    return m_failure ? ::failureMessage(m_failure->value) : QString();
}

QString Navigation::failureDescription() const {
    return m_failure ? m_failure->description : QString();
}

void Navigation::follow(const QString& target) {
    const QString previous = place();
    const QString base = failed() ? QStringLiteral("/") : places::match(previous).base;
    m_history.visit(places::resolve(target, base));
    show(previous);
}

bool Navigation::back() {
    const QString previous = place();
    if (!m_history.back())
        return false;
    show(previous);
    return true;
}

bool Navigation::forward() {
    const QString previous = place();
    if (!m_history.forward())
        return false;
    show(previous);
    return true;
}

void Navigation::show(const QString& previousPlace) {
    // Every change of place draws again, so following a link from the error screen retries even
    // when it leads to the place that failed.
    ++m_visit;
    m_failurePending = false;
    const QUrl url = screen_table::url(places::match(place()).screen);
    const bool screenChangesUrl = url != m_screenUrl;
    m_screenUrl = url;
    if (place() != previousPlace)
        emit placeChanged();
    if (screenChangesUrl)
        emit screenChanged();
    if (m_failure) {
        m_failure.reset();
        emit failedChanged();
    }
}

void Navigation::fail(const ScreenFailure& failure) {
    // The first failure of a drawing step is the one shown; an enclosing loader that saw the
    // same script error reports it again, and that report is dropped.
    if (m_failure || m_failurePending)
        return;
    qCritical().noquote() << "Error while drawing the screen:" << failure.description;
    m_failurePending = true;
    // The failing screen is still being created by its caller; it is swapped out afterwards.
    QMetaObject::invokeMethod(
        this,
        [this, failure, visit = m_visit] {
            if (visit != m_visit || !m_failurePending)
                return;
            m_failurePending = false;
            m_failure = failure;
            emit failedChanged();
        },
        Qt::QueuedConnection);
}

QQmlComponent* Navigation::componentFor(const QUrl& url) {
    if (QQmlComponent* known = m_components.value(url))
        return known;
    // The screen is created by a ScreenLoader so that its failures reach the navigation.
    auto* component = new QQmlComponent(m_engine, this);
    const QString source = QUrl(url).toString(QUrl::FullyEncoded);
    component->setData(QStringLiteral("import Zarnu.Frame\nScreenLoader { source: \"%1\" }\n")
                           .arg(source)
                           .toUtf8(),
                       QUrl());
    m_components.insert(url, component);
    return component;
}

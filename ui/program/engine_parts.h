#pragma once

#include <QObject>

class QQmlEngine;

// The parts of the program that QML reaches as singletons (the preferences, the translation
// service, the theme...). The program makes them and hands each to the QML engine before it loads
// anything; the singleton's create() takes it back by its type. Nothing here owns them.
namespace engine_parts {

// Hands `part` to `engine` as the object of its class; a later one of the same class replaces it.
void give(QQmlEngine& engine, QObject* part);

// The object of class `type` handed to `engine`, or null when none was.
QObject* find(const QQmlEngine* engine, const QMetaObject& type);

// The part of class T (or of a class made from it) handed to `engine`; null when none was.
template <typename T> T* take(const QQmlEngine* engine) {
    return static_cast<T*>(find(engine, T::staticMetaObject));
}

} // namespace engine_parts

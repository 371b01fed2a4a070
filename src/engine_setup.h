#pragma once

class QQmlEngine;

// Makes the program's statically linked QML modules importable by an engine.
void prepareEngine(QQmlEngine& engine);

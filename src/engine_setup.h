#pragma once

class QQmlEngine;

// Prepares an engine for the program's windows, before the first is made: the scene graph they
// draw with, and the program's statically linked QML modules importable.
void prepareEngine(QQmlEngine& engine);

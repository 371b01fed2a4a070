#pragma once

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

// Runs a QtTest object that shows the program's window and plays sound, with the stored
// preferences in a folder of its own (empty: a first start), and ends the process without Qt
// Multimedia's teardown, which can crash in PulseAudio once the result is already reported.
template <typename Test> int runWithOwnSettings(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QGuiApplication app(argc, argv);
    Test test;
    const int result = QTest::qExec(&test, argc, argv);
    std::fflush(nullptr);
    _exit(result);
}

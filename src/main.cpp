#include "application.h"
#include "main_window.h"

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    runApplication(app, mainPage);
}

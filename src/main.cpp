#include "application.h"
#include "first_frame.h"
#include "main_window.h"

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    // Before the application object: its start-up functions already hand on work.
    first_frame::await();
    QGuiApplication app(argc, argv);
    runApplication(app, mainPage);
}

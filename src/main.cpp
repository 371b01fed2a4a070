#include "background/first_frame.h"
#include "preferences/identity.h"
#include "src/application.h"
#include "src/main_window.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

namespace {

// --help and --version print their text and end the program before the GUI application object
// is made, which needs a display; every other argument is left to Qt (-platform, -style...).
bool answeredFirst(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            return false;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf("usage: zarnu [--help] [--version] [Qt's options, such as -platform NAME]\n"
                        "\n"
                        "%s translates speech into speech: press the round button, speak, "
                        "press it again,\nand the translation plays. The settings choose the "
                        "languages, the translation service\nand the sound devices.\n"
                        "\n"
                        "  --help     show this text and exit\n"
                        "  --version  show the version and exit\n",
                        qPrintable(identity::productName));
            return true;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("zarnu %s\n", qPrintable(identity::version));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (answeredFirst(argc, argv))
        return 0;
    // Before the application object: its start-up functions already hand on work.
    first_frame::await();
    QGuiApplication app(argc, argv);
    runApplication(app, mainPage);
}

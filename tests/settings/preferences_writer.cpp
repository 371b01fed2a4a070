// Usage: preferences_writer FIELD VALUE. Updates the field through the real store, says
// "updated" on stdout, then waits to be killed without running the event loop, so that nothing
// is saved later than the update itself. Ends when its input closes.
#include "preferences/preferences.h"
#include "preferences/settings_storage.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    Preferences preferences(std::make_unique<SettingsStorage>());
    const QString field = QString::fromUtf8(argv[1]);
    const QString value = QString::fromUtf8(argv[2]);
    if (field == QLatin1String("fromLanguage"))
        preferences.updateFromLanguage(value);
    else if (field == QLatin1String("theme"))
        preferences.updateTheme(value);
    else
        return 2;
    std::puts("updated");
    std::fflush(stdout);
    std::getchar();
    return 0;
}

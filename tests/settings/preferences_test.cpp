/*
 * Checks how preferences are read, defaulted, written as JSON text and announced, and how the
 * program's theme follows them. Tests of single values put a memory storage under the store and
 * inspect its recorded writes. The others use the real settings file, moved into a temporary
 * folder and emptied before each test, and compare its bytes, keys or lines. Many of these build a
 * second store on the same file to stand for a restart. Expected warnings must be registered
 * before the call that prints them, which is often the store's constructor.
 */
#include "preferences/identity.h"
#include "preferences/preferences.h"
#include "preferences/settings_storage.h"
#include "service/translation_service.h"
#include "src/engine_setup.h"
#include "src/program.h"
#include "tests/settings/read_only_folder.h"
#include "ui/program/engine_parts.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Storage in memory that records every write, shared with the test after the store takes it.
struct MemoryState {
    // Maps a stored key to its raw JSON text, so a test puts quotation marks around a string
    // itself: "\"light\"", not "light".
    QHash<QString, QString> values;
    // Key and text of each write in order, repeats included, which is how a test sees that an
    // unchanged value was written again.
    QList<QPair<QString, QString>> writes;
};

// The store owns its storage through a unique_ptr, so a test cannot hold on to the storage itself.
// It keeps the shared state instead, to seed it before the store is built and to read it
// afterwards.
class MemoryStorage : public PreferenceStorage {
public:
    explicit MemoryStorage(std::shared_ptr<MemoryState> state) : m_state(std::move(state)) {}
    // A key that was not seeded gives a null string, which stands for "nothing stored".
    QString read(const QString& key) const override { return m_state->values.value(key); }
    void write(const QString& key, const QString& text) override {
        m_state->values.insert(key, text);
        m_state->writes.append({key, text});
    }

private:
    std::shared_ptr<MemoryState> m_state;
};

// A QSettings can be neither copied nor moved. Returning the temporary directly works because
// C++17 builds it in the caller's place; giving it a local name first would not compile.
QSettings realSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, identity::identifier,
                     QStringLiteral("preferences"));
}

// A file that cannot be opened gives a null array, which compares equal to the contents of an
// empty file. Comparisons before and after therefore hold without a file too, and a test that must
// tell the two apart has to ask QFile::exists.
QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Blank lines are dropped, and so is the empty part after the last newline, so expected lists hold
// only lines with text.
QStringList fileLines(const QString& path) {
    return QString::fromUtf8(fileContents(path)).split('\n', Qt::SkipEmptyParts);
}

// The bytes of a literal, NULs included.
template <std::size_t N> QByteArray binary(const char (&text)[N]) {
    // N counts the terminating NUL of the literal, hence N - 1: "a\0b" has N = 4 and gives 3
    // bytes. Building the array from the pointer alone would stop at the first NUL and give 1.
    return QByteArray(text, N - 1);
}

// Replaces the whole file: Truncate keeps the tail of a longer earlier file from surviving. The
// QFile closes as it goes out of scope, so the bytes are written out before the caller builds a
// store on them.
void seed(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the store warns of a file that is not as it writes them.
const QString damagedFile = QStringLiteral("Preferences file .* cannot be read as it stands");

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// initTestCase runs once and init before each test. A slot ending in _data fills the table for the
// test of the same name, which then runs once for each row.
class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartUsesDefaultsAndWritesNothing();
    void storedTextIsRead_data();
    void storedTextIsRead();
    void updateWritesJsonAndNotifiesOnlyOnChange_data();
    void updateWritesJsonAndNotifiesOnlyOnChange();
    void programTakesTheStoredTheme_data();
    void programTakesTheStoredTheme();
    void themeSwitchesDarkModeOnlyForExactDark();
    void choicesSurviveRestartInSettingsFile();
    void updateSurvivesKillRightAfter();
    void damagedFileIsRewrittenWithoutJunk();
    void seededFileKeepsWhatCanBeRead_data();
    void seededFileKeepsWhatCanBeRead();
    void earlierVersionsFileIsReadAndKept();
    void failedWriteIsReported();
    void readOnlyFolderSaysChoicesCannotBeSaved_data();
    void readOnlyFolderSaysChoicesCannotBeSaved();
    void deviceListsAreNeverStoredAndReachQml();

private:
    // Lives as long as the test object and deletes the folder with it, so the settings file is
    // there for the whole run and gone afterwards.
    QTemporaryDir m_config;
};

void PreferencesTest::initTestCase() {
    // Keeps the user's own settings out of reach: QSettings reads the folder on first use.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Proves that the redirection took hold. When a check in initTestCase fails, Qt Test runs none
    // of the tests, so none of them clears or overwrites a settings file outside the temporary
    // folder.
    QVERIFY(SettingsStorage().location().startsWith(m_config.path()));
}

// Runs before each row of a data-driven test as well, so no row sees what an earlier one stored.
// sync puts the emptying on disk before the test reads or seeds the file.
void PreferencesTest::init() {
    QSettings settings = realSettings();
    settings.clear();
    settings.sync();
}

void PreferencesTest::firstStartUsesDefaultsAndWritesNothing() {
    const QString path = SettingsStorage().location();
    // Contents are compared instead of existence, since emptying the settings in init may have
    // left a file behind.
    const QByteArray before = fileContents(path);

    Preferences preferences(std::make_unique<SettingsStorage>());

    QCOMPARE(preferences.theme(), QStringLiteral("dark"));
    // The first start's pair in the C locale of the tests: never English into English.
    QCOMPARE(preferences.fromLanguage(), QStringLiteral("English"));
    QCOMPARE(preferences.toLanguage(), QStringLiteral("Spanish"));
    // An empty device id means that none has been chosen.
    QCOMPARE(preferences.outputDevice(), QString());
    QCOMPARE(preferences.monitorDevice(), QString());
    QCOMPARE(preferences.microphone(), QString());
    QVERIFY(preferences.devices().isEmpty());
    QVERIFY(preferences.microphones().isEmpty());
    // Two checks: no key was stored, and the bytes are the same, which also catches a file
    // rewritten without any keys.
    QCOMPARE(realSettings().allKeys(), QStringList());
    QCOMPARE(fileContents(path), before);
}

// Each row puts one raw text under a key and names the property it should show up in. Key and
// property differ: "fromlang" is read into fromLanguage and "inputdevice" into monitorDevice.
void PreferencesTest::storedTextIsRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning"); // a pattern of the warning expected, if any

    QTest::newRow("light theme") << "theme"
                                 << "\"light\""
                                 << "theme"
                                 << "light"
                                 << "";
    // Empty text is treated as nothing stored, so the default comes without a warning. It differs
    // from the JSON empty string "\"\"" of the device rows below, which is a stored value.
    QTest::newRow("empty text is missing") << "theme"
                                           << ""
                                           << "theme"
                                           << "dark"
                                           << "";
    // A bare word is not JSON; without its quotation marks even a known theme name falls back to
    // the default.
    QTest::newRow("not JSON") << "theme"
                              << "light"
                              << "theme"
                              << "dark"
                              << "not valid JSON";
    // Each value would be valid alone, but the text as a whole is not, so the first is not taken
    // either: the result is the default "Spanish", not "a".
    QTest::newRow("two JSON values") << "tolang"
                                     << "\"a\" \"b\""
                                     << "toLanguage"
                                     << "Spanish"
                                     << "not valid JSON";
    // The readable part "x" before the stray bracket is dropped too; the default for a device is
    // the empty id.
    QTest::newRow("bracket after value") << "inputdevice"
                                         << "\"x\"]"
                                         << "monitorDevice"
                                         << ""
                                         << "not valid JSON";
    QTest::newRow("unescaped å") << "fromlang"
                                 << "\"Norwegian Bokmål\""
                                 << "fromLanguage"
                                 << "Norwegian Bokmål"
                                 << "";
    QTest::newRow("escapes") << "tolang"
                             << R"("a\"b\\c\u00e5\n")"
                             << "toLanguage"
                             << "a\"b\\cå\n"
                             << "";
    // JSON allows blanks around a value, so these are neither an error nor part of the language
    // name.
    QTest::newRow("padded by blanks") << "fromlang"
                                      << " \"German\" "
                                      << "fromLanguage"
                                      << "German"
                                      << "";
    // Valid JSON of the wrong kind gets another warning than broken JSON: it quotes the value
    // found and names the default used. The $ makes the pattern match only if the message ends
    // there.
    QTest::newRow("number theme") << "theme"
                                  << "1"
                                  << "theme"
                                  << "dark"
                                  << "theme holds 1, not a known theme; using the default: dark$";
    QTest::newRow("null theme") << "theme"
                                << "null"
                                << "theme"
                                << "dark"
                                << "theme holds null, not a known theme; using the default: dark$";
    // Theme names are compared with case, so "Dark" is unknown when read from storage and gives
    // the default.
    QTest::newRow("unknown theme") << "theme"
                                   << "\"Dark\""
                                   << "theme"
                                   << "dark"
                                   << "theme holds \"Dark\", not a known theme; using the default: "
                                      "dark$";
    // For a device null and false both read as "none chosen", without a warning; the theme rows
    // show that null is warned of there.
    QTest::newRow("null device") << "outputdevice"
                                 << "null"
                                 << "outputDevice"
                                 << ""
                                 << "";
    QTest::newRow("false device") << "outputdevice"
                                  << "false"
                                  << "outputDevice"
                                  << ""
                                  << "";
    QTest::newRow("empty string device") << "inputdevice"
                                         << "\"\""
                                         << "monitorDevice"
                                         << ""
                                         << "";
    QTest::newRow("microphone") << "microphone"
                                << "\"virtual_mic_2\""
                                << "microphone"
                                << "virtual_mic_2"
                                << "";
    QTest::newRow("empty string microphone: system default") << "microphone"
                                                             << "\"\""
                                                             << "microphone"
                                                             << ""
                                                             << "";
    QTest::newRow("not JSON microphone") << "microphone"
                                         << "virtual_mic_2"
                                         << "microphone"
                                         << ""
                                         << "not valid JSON";
    // Unlike false, true is turned into its text. A device id is not checked against a list of
    // known names as the theme is.
    QTest::newRow("true device") << "outputdevice"
                                 << "true"
                                 << "outputDevice"
                                 << "true"
                                 << "";
    // A value that is not a string is kept as compact JSON: the blanks in {"a": [1, 2]} go and
    // {"a":[1,2]} stays.
    QTest::newRow("object language") << "fromlang"
                                     << "{\"a\": [1, 2]}"
                                     << "fromLanguage"
                                     << "{\"a\":[1,2]}"
                                     << "";
}

void PreferencesTest::storedTextIsRead() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QString, warning);
    // The text has to be in place before the store is built, since the property is checked
    // straight after construction.
    auto state = std::make_shared<MemoryState>();
    state->values.insert(key, stored);
    // An ignored message that never arrives fails the test, so this demands the warning as well as
    // silencing it.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    Preferences preferences(std::make_unique<MemoryStorage>(state));

    // Read by name through the meta-object, as the property is a column of the table.
    QCOMPARE(preferences.property(field.toUtf8()).toString(), expected);
    // Reading unusable text does not put it right in the storage; the default is used in memory
    // and the stored text stays.
    QVERIFY(state->writes.isEmpty());
}

// Each row names an update method, the property it changes, the storage key and the exact JSON
// text expected there, so one test body serves all the rows.
void PreferencesTest::updateWritesJsonAndNotifiesOnlyOnChange_data() {
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("json");

    QTest::newRow("theme") << QByteArray("updateTheme") << "theme"
                           << "theme"
                           << "light"
                           << "\"light\"";
    QTest::newRow("from") << QByteArray("updateFromLanguage") << "fromLanguage"
                          << "fromlang"
                          << "Norwegian Bokmål"
                          << "\"Norwegian Bokmål\"";
    QTest::newRow("to") << QByteArray("updateToLanguage") << "toLanguage"
                        << "tolang"
                        << "Say \"hi\"\\\n\x01"
                        << R"("Say \"hi\"\\\n\u0001")";
    QTest::newRow("output") << QByteArray("updateOutputDevice") << "outputDevice"
                            << "outputdevice"
                            << "zarnu_speakers"
                            << "\"zarnu_speakers\"";
    QTest::newRow("input") << QByteArray("updateMonitorDevice") << "monitorDevice"
                           << "inputdevice"
                           << "zarnu_headphones"
                           << "\"zarnu_headphones\"";
    QTest::newRow("microphone") << QByteArray("updateMicrophone") << "microphone"
                                << "microphone"
                                << "virtual_mic_2"
                                << "\"virtual_mic_2\"";
}

void PreferencesTest::updateWritesJsonAndNotifiesOnlyOnChange() {
    QFETCH(QByteArray, operation);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, json);
    auto state = std::make_shared<MemoryState>();
    Preferences preferences(std::make_unique<MemoryStorage>(state));
    // The property is looked up by its name to get at its notify signal, which the spy needs.
    const QMetaProperty property = preferences.metaObject()->property(
        preferences.metaObject()->indexOfProperty(field.toUtf8()));
    QSignalSpy changed(&preferences, property.notifySignal());
    // Every field's signal, to see that an update notifies for its own field only.
    QList<std::shared_ptr<QSignalSpy>> all;
    // Starting at propertyOffset leaves out what is inherited from QObject. The spies sit behind
    // shared pointers because a QSignalSpy cannot be copied into a list.
    for (int i = preferences.metaObject()->propertyOffset();
         i < preferences.metaObject()->propertyCount(); ++i)
        all << std::make_shared<QSignalSpy>(&preferences,
                                            preferences.metaObject()->property(i).notifySignal());

    // invokeMethod returns false when no method of that name takes a QString, so a wrong name in
    // the table fails here.
    QVERIFY(QMetaObject::invokeMethod(&preferences, operation, Q_ARG(QString, value)));
    QCOMPARE(property.read(&preferences).toString(), value);
    // The whole list is compared: exactly one write, under this key only, already made when the
    // update returns.
    QCOMPARE(state->writes, (QList<QPair<QString, QString>>{{key, json}}));
    QCOMPARE(changed.count(), 1);
    // The field's own signal was counted once above; a total of 1 over all the properties then
    // leaves no room for a notice from another field.
    int notices = 0;
    for (const auto& spy : all)
        notices += spy->count();
    QCOMPARE(notices, 1);

    // The same value again is written again but changes nothing anyone sees.
    QVERIFY(QMetaObject::invokeMethod(&preferences, operation, Q_ARG(QString, value)));
    // The write is not skipped for an equal value; only the signal is.
    QCOMPARE(state->writes.size(), 2);
    QCOMPARE(state->writes.last(), qMakePair(key, json));
    QCOMPARE(changed.count(), 1);
}

// These rows go through the settings file, since the program is given no storage by the test. The
// rows with unusable text expect dark mode because the default theme is "dark".
void PreferencesTest::programTakesTheStoredTheme_data() {
    QTest::addColumn<QString>("stored"); // the stored text; nothing is stored when empty
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("warning"); // a pattern of the warning expected, if any

    QTest::newRow("first start") << "" << true << "";
    QTest::newRow("dark") << "\"dark\"" << true << "";
    QTest::newRow("light") << "\"light\"" << false << "";
    QTest::newRow("not JSON") << "light" << true << "not valid JSON";
    QTest::newRow("unknown theme") << "\"Dark\"" << true << "not a known theme";
    QTest::newRow("number theme") << "1" << true << "not a known theme";
    QTest::newRow("null theme") << "null" << true << "not a known theme";
}

// The program starts in dark mode exactly when the stored theme reads as "dark", and writes
// nothing as it starts.
void PreferencesTest::programTakesTheStoredTheme() {
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    QFETCH(QString, warning);
    if (!stored.isEmpty())
        SettingsStorage().write("theme", stored);
    // Taken after the seeding write, so the comparison at the end covers only what the program
    // does as it starts.
    const QByteArray before = fileContents(SettingsStorage().location());
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    // Declared before the program, which receives its address, so that it is destroyed after it.
    TranslationService service;
    Program program({nullptr, &service});

    QCOMPARE(program.theme().dark(), dark);
    // The theme object must agree with the preference as well as with the table.
    QCOMPARE(program.theme().dark(), program.preferences().theme() == QLatin1String("dark"));
    QCOMPARE(fileContents(SettingsStorage().location()), before);
}

// An update takes its text as given, unlike a stored value: "Dark" read at the start becomes the
// default and so dark mode, while "Dark" passed to updateTheme is not "dark" and switches dark
// mode off.
void PreferencesTest::themeSwitchesDarkModeOnlyForExactDark() {
    SettingsStorage().write("theme", "\"light\"");
    TranslationService service;
    Program program({nullptr, &service});
    Theme& theme = program.theme();
    QVERIFY(!theme.dark());
    QSignalSpy darkChanged(&theme, &Theme::darkChanged);

    program.preferences().updateTheme("dark");
    QVERIFY(theme.dark());
    program.preferences().updateTheme("Dark");
    QVERIFY(!theme.dark());
    program.preferences().updateTheme("Dark");
    // Starting from light, "dark" switches on (1), the first "Dark" switches off (2), and the
    // second leaves dark mode off and so sends no signal.
    QCOMPARE(darkChanged.count(), 2);
}

void PreferencesTest::choicesSurviveRestartInSettingsFile() {
    {
        // The inner block destroys this store before the file is examined, as closing the program
        // would.
        Preferences first(std::make_unique<SettingsStorage>());
        first.updateFromLanguage("Norwegian Bokmål");
        first.updateTheme("light");
    }

    const SettingsStorage storage;
    QCOMPARE(storage.read("fromlang"), QStringLiteral("\"Norwegian Bokmål\""));
    QCOMPARE(storage.read("theme"), QStringLiteral("\"light\""));
    // Only the two choices made are in the file; defaults in use are not stored. Sorting makes the
    // comparison independent of the order of the keys.
    QStringList keys = realSettings().allKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"fromlang", "theme"}));
    // The file holds the å as it is (UTF-8); the format escapes only the quotation marks.
    const QString onDisk = QString::fromUtf8(fileContents(storage.location()));
    QVERIFY2(onDisk.split('\n').contains(QStringLiteral(R"(fromlang=\"Norwegian Bokmål\")")),
             qPrintable(onDisk));

    // Read back twice: by a new store alone, and by a whole program whose theme must follow the
    // stored "light".
    Preferences second(std::make_unique<SettingsStorage>());
    QCOMPARE(second.fromLanguage(), QStringLiteral("Norwegian Bokmål"));
    QCOMPARE(second.theme(), QStringLiteral("light"));
    TranslationService service;
    Program restarted({nullptr, &service});
    QVERIFY(!restarted.theme().dark());
}

// The writer is a separate process, so it can be killed without ending the test. It inherits
// XDG_CONFIG_HOME from initTestCase and thus writes to the same temporary settings file.
void PreferencesTest::updateSurvivesKillRightAfter() {
    QProcess writer;
    writer.setProgram(QStringLiteral(PREFERENCES_WRITER));
    writer.setArguments({"fromLanguage", "Norwegian Bokmål"});
    writer.start();
    QVERIFY(writer.waitForStarted());
    // Waits up to ten seconds for the line that the writer prints. Killing it before "updated"
    // arrives would not test an update that has returned.
    QVERIFY(writer.waitForReadyRead(10000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("updated"));
    // On Unix this sends SIGKILL, so no destructor or later flush can run in the writer. What the
    // new store reads below must have reached the file already.
    writer.kill();
    QVERIFY(writer.waitForFinished());
    // A crash exit shows that the kill ended the writer; had it finished by itself first, its
    // normal shutdown could have saved the value.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    Preferences restarted(std::make_unique<SettingsStorage>());
    QCOMPARE(restarted.fromLanguage(), QStringLiteral("Norwegian Bokmål"));
}

void PreferencesTest::damagedFileIsRewrittenWithoutJunk() {
    const QString path = SettingsStorage().location();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One readable choice among control characters, a line without a value, an unknown key,
    // another section, an unclosed section header and bytes that are not UTF-8.
    file.write("[General]\ntheme=\\\"light\\\"\n\x01\x02 a line without a value\nstray=1\n"
               "[Other]\nx=1\n[unterminated\nzzz=5\n\xff\xfe\n");
    // Closing writes out the buffered bytes before the store opens the file.
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(damagedFile));
    // A write that reaches the file is not reported as failed.
    QTest::failOnWarning(QRegularExpression("Error writing"));

    {
        Preferences preferences(std::make_unique<SettingsStorage>());
        // The damage does not cost the readable choice: light is found, not the default dark.
        QCOMPARE(preferences.theme(), QStringLiteral("light"));
        preferences.updateFromLanguage("German");
        preferences.updateToLanguage("French");
    }

    const QString onDisk = QString::fromUtf8(fileContents(path));
    // One section with the known keys in alphabetical order. The theme was not updated here, so
    // its line was carried over from the damaged file.
    QCOMPARE(onDisk.split('\n', Qt::SkipEmptyParts),
             (QStringList{"[General]", R"(fromlang=\"German\")", R"(theme=\"light\")",
                          R"(tolang=\"French\")"}));
    Preferences restarted(std::make_unique<SettingsStorage>());
    QCOMPARE(restarted.fromLanguage(), QStringLiteral("German"));
    QCOMPARE(restarted.toLanguage(), QStringLiteral("French"));
}

// Each row gives the raw bytes of a file, the choices to be read from it, the warnings at the
// start and the lines left after one write. Choices expected as dark, English or Spanish are the
// defaults for what could not be read, and they do not appear among the rewritten lines.
void PreferencesTest::seededFileKeepsWhatCanBeRead_data() {
    // There are layers of escaping: the source text theme=\\\"light\\\" puts theme=\"light\" into
    // the file, which the settings format reads as the JSON text "light" with its quotation marks.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("fromLanguage");
    QTest::addColumn<QString>("toLanguage");
    QTest::addColumn<QStringList>("warnings");  // patterns of the warnings expected at the start
    QTest::addColumn<QStringList>("rewritten"); // the file's lines after the first write

    const QString dark = QStringLiteral("dark");
    const QString light = QStringLiteral("light");
    const QString english = QStringLiteral("English");
    const QString spanish = QStringLiteral("Spanish"); // the first start's target language
    const QString french = QStringLiteral("French");
    const QString general = QStringLiteral("[General]");
    // In every row's rewritten lines, because choosing this output device is the write that the
    // test makes.
    const QString output = QStringLiteral(R"(outputdevice=\"zarnu_speakers\")");
    const QString lightLine = QStringLiteral(R"(theme=\"light\")");
    const QString frenchLine = QStringLiteral(R"(tolang=\"French\")");

    // An image saved over the file; one of its lines has no key.
    QTest::newRow("binary junk: line without a key")
        << binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\n=\x08\x06\ntheme=\\\"light\\\"\n")
        << light << english << spanish << QStringList{damagedFile}
        << QStringList{general, output, lightLine};
    // A program saved over the file; one of its keys starts with a slash.
    QTest::newRow("binary junk: key starting with a slash")
        << binary("\x7f"
                  "ELF\x02\x01\x01\0\0\0\n/\xfe\xed=\x01\0\ntolang=\\\"French\\\"\n")
        << dark << english << french << QStringList{damagedFile}
        << QStringList{general, output, frenchLine};
    // As an editor on Windows saves it.
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
               u"[General]\r\ntheme=\\\"light\\\"\r\ntolang=\\\"French\\\"\r\n"))
        << light << english << french << QStringList{damagedFile}
        << QStringList{general, output, lightLine, frenchLine};
    // Keys of no choice, one of them empty; the value in quotation marks holds ";" and ",".
    QTest::newRow("junk keys")
        << QByteArray("[General]\ntheme=\\\"light\\\"\nstray=1\n=x\n"
                      "tolang=\"\\\"Say \\\\\\\"hi\\\\\\\"; a, b\\\"\"\n[Other]\nx=1\n")
        << light << english << QStringLiteral(R"(Say "hi"; a, b)") << QStringList{damagedFile}
        << QStringList{general, output, lightLine,
                       QStringLiteral(R"(tolang="\"Say \\\"hi\\\"; a, b\"")")};
    // The open quotation mark would take the lines after it into the source language.
    QTest::newRow("unterminated quote")
        << QByteArray("[General]\nfromlang=\"\\\"German\ntolang=\\\"French\\\"\n"
                      "theme=\\\"light\\\"\n")
        << light << english << french << QStringList{damagedFile}
        << QStringList{general, output, lightLine, frenchLine};
    // The file is well formed and only two values are unusable, so the warnings name the keys
    // instead of the file. The rewrite drops both values and does not store their defaults.
    QTest::newRow("bad values of known keys")
        << QByteArray("[General]\ntheme=\\\"purple\\\"\nfromlang=German\ntolang=\\\"French\\\"\n")
        << dark << english << french
        << QStringList{"theme holds \"purple\", not a known theme; using the default: dark$",
                       "fromlang is not valid JSON"}
        << QStringList{general, output, frenchLine};
}

// A file that is not as the store writes it gives the choices that can be read; the first write
// (the output device chosen at the first start) leaves it holding those and nothing else.
void PreferencesTest::seededFileKeepsWhatCanBeRead() {
    QFETCH(QByteArray, file);
    QFETCH(QString, theme);
    QFETCH(QString, fromLanguage);
    QFETCH(QString, toLanguage);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, rewritten);
    const QString path = SettingsStorage().location();
    seed(path, file);
    // One registration for each expected message; they must stand before the store is built below.
    for (const QString& warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    {
        Preferences preferences(std::make_unique<SettingsStorage>());
        QCOMPARE(preferences.theme(), theme);
        QCOMPARE(preferences.fromLanguage(), fromLanguage);
        QCOMPARE(preferences.toLanguage(), toLanguage);
        QCOMPARE(fileContents(path), file); // nothing is written at the start
        preferences.updateOutputDevice("zarnu_speakers");
        // An empty text means that there is no trouble saving: a damaged file that can be replaced
        // is no reason to tell the user anything.
        QCOMPARE(preferences.property("saveProblem").toString(), QString());
    }

    QCOMPARE(fileLines(path), rewritten);
    // Nothing of the old file is left beside the new one.
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    // The pattern matches any warning with text. It is set only now, because the first start was
    // allowed its warnings; the rewritten file must be read without one.
    QTest::failOnWarning(QRegularExpression("."));
    Preferences restarted(std::make_unique<SettingsStorage>());
    QCOMPARE(restarted.outputDevice(), QStringLiteral("zarnu_speakers"));
    // Choices that could not be read come out as the same defaults again, this time because their
    // keys are absent.
    QCOMPARE(restarted.theme(), theme);
    QCOMPARE(restarted.fromLanguage(), fromLanguage);
    QCOMPARE(restarted.toLanguage(), toLanguage);
}

// Every key as the store has always written it: read as it is, and a write changes only its own
// line.
void PreferencesTest::earlierVersionsFileIsReadAndKept() {
    const QString path = SettingsStorage().location();
    // The last line needs its outer quotation marks because ";" and "," have a meaning of their
    // own in this format. The file holds \\\" around hi, which the format reads as \" and JSON as
    // a plain quotation mark; the four backslashes after b become two and then one. The å is given
    // as its two UTF-8 bytes.
    const QByteArray file = "[General]\n"
                            "fromlang=\\\"Norwegian Bokm\xc3\xa5l\\\"\n"
                            "inputdevice=\\\"zarnu_headphones\\\"\n"
                            "microphone=\\\"\\\"\n"
                            "otherspace=\\\"https://example.org/owner name\\\"\n"
                            "outputdevice=\\\"zarnu_speakers\\\"\n"
                            "service=\\\"other\\\"\n"
                            "theme=\\\"light\\\"\n"
                            "tolang=\"\\\"Say \\\\\\\"hi\\\\\\\"; a, b\\\\\\\\\\\"\"\n";
    seed(path, file);
    // Stands before the store is built and holds to the end of the test, so neither the reading
    // nor the later write may warn.
    QTest::failOnWarning(QRegularExpression("."));

    Preferences preferences(std::make_unique<SettingsStorage>());
    QCOMPARE(preferences.fromLanguage(), QStringLiteral("Norwegian Bokmål"));
    QCOMPARE(preferences.toLanguage(), QStringLiteral(R"(Say "hi"; a, b\)"));
    QCOMPARE(preferences.theme(), QStringLiteral("light"));
    QCOMPARE(preferences.outputDevice(), QStringLiteral("zarnu_speakers"));
    QCOMPARE(preferences.monitorDevice(), QStringLiteral("zarnu_headphones"));
    // The stored JSON empty string reads as the empty id, and its line must still survive the
    // write below.
    QCOMPARE(preferences.microphone(), QString());
    QCOMPARE(preferences.service(), QStringLiteral("other"));
    QCOMPARE(preferences.otherSpace(), QStringLiteral("https://example.org/owner name"));

    preferences.updateOutputDevice("zarnu_other");
    // Compared byte for byte: the order of the keys, the escaping and the untouched values all
    // stay. The copy is needed because replace changes the array it is called on.
    QCOMPARE(fileContents(path), QByteArray(file).replace("zarnu_speakers", "zarnu_other"));
}

void PreferencesTest::failedWriteIsReported() {
    // The settings file cannot be made where a folder of the same name stands.
    const QString path = SettingsStorage().location();
    // A file left from init would keep mkpath from making a folder of that name.
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    Preferences preferences(std::make_unique<SettingsStorage>());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error writing preference tolang"));
    preferences.updateToLanguage("French");

    // The choice holds in memory although it did not reach the file.
    QCOMPARE(preferences.toLanguage(), QStringLiteral("French"));
    // Makes room again, so that later tests can have a settings file at this path.
    QVERIFY(QDir(path).removeRecursively());
}

void PreferencesTest::readOnlyFolderSaysChoicesCannotBeSaved_data() {
    // Null and empty differ here: a null array means that no file is made, and the test asks
    // isNull both when seeding and when checking that no file has appeared.
    QTest::addColumn<QByteArray>("file"); // what the folder holds; nothing when null
    QTest::addColumn<bool>("damaged");

    QTest::newRow("no file yet") << QByteArray() << false;
    QTest::newRow("stored theme") << QByteArray("[General]\ntheme=\\\"light\\\"\n") << false;
    QTest::newRow("junk keys") << QByteArray("[General]\ntheme=\\\"light\\\"\n=x\nstray=1\n")
                               << true;
}

// Changes hold for the session, the user is told once that they cannot be saved, and the file
// is left as it was; once the folder can be written again the next change saves them all.
void PreferencesTest::readOnlyFolderSaysChoicesCannotBeSaved() {
    QFETCH(QByteArray, file);
    QFETCH(bool, damaged);
    const QString path = SettingsStorage().location();
    QFile::remove(path);
    if (!file.isNull())
        seed(path, file);
    // Locks the folder that holds the settings file, so the seeding has to come first.
    ReadOnlyFolder folder(QFileInfo(path).absolutePath());
    // Where the user can write in spite of the lock the updates would succeed, and there would be
    // no failure to observe.
    if (!folder.holds())
        QSKIP("This user may write into any folder on this file system.");
    if (damaged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(damagedFile));
    Preferences preferences(std::make_unique<SettingsStorage>());
    // The signal is given by its text, which is checked only at run time; isValid on the next line
    // catches a name that does not match.
    QSignalSpy told(&preferences, SIGNAL(saveProblemChanged()));
    QVERIFY(told.isValid());
    // Being unable to write is not noticed at the start, only when a change fails to be saved.
    QCOMPARE(preferences.property("saveProblem").toString(), QString());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error writing preference tolang"));
    preferences.updateToLanguage("French");
    QCOMPARE(preferences.toLanguage(), QStringLiteral("French"));
    const QString notice = preferences.property("saveProblem").toString();
    // Only the beginning is compared; the reason in the brackets is left open.
    QVERIFY2(notice.startsWith(QStringLiteral("Your choices cannot be saved, so they last only "
                                              "until Zarnu closes: ") +
                               path + QStringLiteral(" could not be written (")),
             qPrintable(notice));
    // Each failed write is logged under its own key, but the notice does not change, so its signal
    // has still been sent only once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error writing preference theme"));
    preferences.updateTheme("dark");
    QCOMPARE(told.count(), 1);
    QCOMPARE(preferences.property("saveProblem").toString(), notice);
    // No file appeared where there was none, and an existing one keeps its bytes, the damaged one
    // included.
    QCOMPARE(QFile::exists(path), !file.isNull());
    QCOMPARE(fileContents(path), file);

    folder.release();
    // This one change also saves the two that failed: the restarted store below finds French and
    // dark beside German.
    preferences.updateFromLanguage("German");
    QCOMPARE(preferences.property("saveProblem").toString(), QString());
    // One signal when the notice appeared and one when it was cleared.
    QCOMPARE(told.count(), 2);
    Preferences restarted(std::make_unique<SettingsStorage>());
    QCOMPARE(restarted.toLanguage(), QStringLiteral("French"));
    QCOMPARE(restarted.theme(), QStringLiteral("dark"));
    QCOMPARE(restarted.fromLanguage(), QStringLiteral("German"));
}

void PreferencesTest::deviceListsAreNeverStoredAndReachQml() {
    Preferences preferences(std::make_unique<SettingsStorage>());
    QSignalSpy changed(&preferences, &Preferences::devicesChanged);
    QSignalSpy microphonesChanged(&preferences, &Preferences::microphonesChanged);
    // The second device has no label, to show below that QML gets the empty text and not the id in
    // its place.
    const QList<AudioDevice> devices{{"zarnu_speakers", "Test Speakers"}, {"zarnu_headphones", ""}};
    preferences.setDevices(devices);
    // An equal list set again is not announced, so the count stays at 1. The microphones are tried
    // the same way below, and neither list sends the other's signal.
    preferences.setDevices(devices);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(microphonesChanged.count(), 0);
    const QList<AudioDevice> microphones{{"virtual_mic_2", "Second Microphone"}};
    preferences.setMicrophones(microphones);
    preferences.setMicrophones(microphones);
    QCOMPARE(microphonesChanged.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(realSettings().allKeys(), QStringList());

    // Declared after the preferences, so the engine is destroyed first and does not outlive the
    // object it was given.
    QQmlEngine engine;
    prepareEngine(engine);
    // Has to come before the component is created, because its bindings read Preferences during
    // create.
    engine_parts::give(engine, &preferences);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Zarnu.Program
        QtObject {
            property int count: Preferences.devices.length
            property string firstId: Preferences.devices[0].deviceId
            property string firstLabel: Preferences.devices[0].label
            property string secondLabel: Preferences.devices[1].label
            property string microphoneLabel: Preferences.microphones[0].label
            Component.onCompleted: Preferences.updateToLanguage("French")
        }
    )",
                      QUrl());
    // The caller owns what create returns. Declared last, the object goes before its component and
    // engine.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("count").toInt(), 2);
    QCOMPARE(object->property("firstId").toString(), QStringLiteral("zarnu_speakers"));
    QCOMPARE(object->property("firstLabel").toString(), QStringLiteral("Test Speakers"));
    QCOMPARE(object->property("secondLabel").toString(), QString());
    QCOMPARE(object->property("microphoneLabel").toString(), QStringLiteral("Second Microphone"));
    // Component.onCompleted has run by the time create returns, so the update called from QML is
    // already in the file. This shows that calls reach the store from QML as well as values coming
    // out of it.
    QCOMPARE(SettingsStorage().read("tolang"), QStringLiteral("\"French\""));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(PreferencesTest)
#include "preferences_test.moc"

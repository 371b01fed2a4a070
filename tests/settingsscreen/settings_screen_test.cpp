#include "audio/audio_platform.h"
#include "preferences/preferences.h"
#include "preferences/settings_storage.h"
#include "service/service_settings.h"
#include "service/translation_service.h"
#include "src/engine_setup.h"
#include "src/program.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/service/scripted_spaces.h"
#include "tests/support/window_checks.h"
#include "ui/frame/navigation/navigation.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string_view>

using namespace windowcheck;

namespace {

const QStringList pickerNames{"MicrophonePicker",   "InputDevicePicker", "OutputDevicePicker",
                              "FromLanguagePicker", "ToLanguagePicker",  "ThemePicker",
                              "ServicePicker"};

// Every item of the visual tree below the root.
QList<QQuickItem*> allItems(QQuickItem* root) {
    QList<QQuickItem*> items{root};
    for (QQuickItem* child : root->childItems())
        items += allItems(child);
    return items;
}

} // namespace

// The settings screen inside the program's own window, with the scripted sound platform
// listing two playback devices.
class SettingsScreenTest : public QObject {
    Q_OBJECT

    ScriptedAudioPlatform& m_platform;
    std::unique_ptr<Program> m_program;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;

    Preferences& preferences() { return m_program->preferences(); }
    Navigation& navigation() { return *Navigation::of(m_engine); }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QString shown(const QString& picker) { return item(picker)->property("shownText").toString(); }
    bool isOpen(QQuickItem* picker) { return picker->property("open").toBool(); }

    // The scrolled page that holds the item.
    static QQuickItem* pageOf(QQuickItem* target) {
        QQuickItem* page = target->parentItem();
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        return page;
    }
    // Waits for the next frame: layouts still pending are done by then.
    void awaitFrame() {
        QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        drawn.wait(1000);
    }
    // Scrolls the page so that the whole item shows, as the user would with the wheel.
    void scrollIntoView(QQuickItem* target) {
        QQuickItem* page = pageOf(target);
        if (!page)
            return;
        awaitFrame();
        const QRectF box = target->mapRectToItem(page, target->boundingRect());
        if (box.bottom() > page->height())
            page->setProperty("contentY", page->property("contentY").toReal() + box.bottom() -
                                              page->height() + 8);
        else if (box.top() < 0)
            page->setProperty("contentY", page->property("contentY").toReal() + box.top() - 8);
        QTRY_VERIFY(inView(target));
    }
    // Whether the whole item shows within the page's scrolled area.
    bool inView(QQuickItem* target) {
        QQuickItem* page = pageOf(target);
        const QRectF box = target->mapRectToItem(page, target->boundingRect());
        return page && box.top() >= 0 && box.bottom() <= page->height();
    }
    // Whether a picker's list is open and in place: it fades in, grows and slides into place,
    // all at once, so it is in place once it is fully opaque and at its full size.
    bool listInPlace(QQuickItem* picker) {
        auto* list = picker->property("list").value<QQuickItem*>();
        return isOpen(picker) && qFuzzyCompare(list->opacity(), 1.0) &&
               qFuzzyCompare(list->scale(), 1.0);
    }
    // Opens a picker with a press on its trigger and waits for the list's entrance.
    QQuickItem* openByMouse(const QString& name) {
        QQuickItem* picker = item(name);
        scrollIntoView(picker);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(picker));
        [&] { QTRY_VERIFY(listInPlace(picker)); }();
        return picker;
    }
    // The centre of an entry of an open list, counted from the first entry shown.
    QPoint entryPoint(QQuickItem* picker, int index) {
        auto* list = picker->property("list").value<QQuickItem*>();
        return list->mapToScene(QPointF(list->width() / 2, 4 + 32 * index + 16)).toPoint();
    }
    QColor pixel(QPoint at) { return m_window->grabWindow().pixelColor(at); }
    void showSettings() {
        navigation().follow("/");
        navigation().follow("/settings");
        QTRY_VERIFY(item("ThemePicker"));
        QTRY_VERIFY(headerButtonInPlace(item("backLink")));
    }

public:
    explicit SettingsScreenTest(ScriptedAudioPlatform& platform) : m_platform(platform) {}

private slots:
    void initTestCase() {
        m_platform.devices = {{"audioinput", "mic", "Microphone"},
                              {"audiooutput", "spk", "Speakers"},
                              {"audiooutput", "hp", "Headphones"},
                              {"audioinput", "usb-mic", "USB Microphone"}};
        m_program = std::make_unique<Program>(Program::Substitutes{.audio = &m_platform});
        m_engine = new QQmlApplicationEngine(this);
        m_window = m_program->openMainWindow(*m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        // Routing after the first frame lists the devices and chooses none.
        QTRY_COMPARE(preferences().microphones().size(), 2);
        QCOMPARE(preferences().outputDevice(), "");
    }

    void cleanupTestCase() {
        // The window goes before the parts it shows.
        delete m_engine;
        m_program.reset();
    }

    void firstStartShowsTheDefaults() {
        showSettings();
        QStringList labels;
        for (const char* text : {"Microphone :", "Input Device :", "Output Device :",
                                 "Translate from :", "To :", "theme :", "Translation service :"})
            for (QQuickItem* child : allItems(m_window->contentItem()))
                if (child->property("text").toString() == text && child->isVisible())
                    labels.append(text);
        QCOMPARE(labels.size(), 7);
        QStringList texts;
        for (const QString& name : pickerNames)
            texts.append(shown(name));
        // The first start's pair (the tests run in the C locale): never English into English.
        QCOMPARE(texts, (QStringList{"System default", "No monitor", "System default", "English",
                                     "Spanish", "dark", "On this computer"}));
        for (const char* hidden : {"OtherSpaceField", "TokenField", "SpaceOverrideNote"})
            QVERIFY2(!item(hidden)->isVisible(), hidden);
        // The tests that follow work on the built-in language tables: a Space that does not
        // answer lists none.
        preferences().updateOtherSpace("http://127.0.0.1:9/");
        preferences().updateService(ServiceSettings::other);
        keep(m_window, "settings-dark");
    }

    void choosingLightSwitchesTheColoursAtOnce() {
        showSettings();
        const QPoint background(4, 300);
        QCOMPARE(pixel(background), palette::color("dark", 900));
        QQuickItem* picker = openByMouse("ThemePicker");
        keep(m_window, "theme-list-dark");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 0));
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().theme(), "light");
        QVERIFY(!m_program->theme().dark());
        QCOMPARE(pixel(background), palette::color("light", 100));
        QCOMPARE(shown("ThemePicker"), "light");
        keep(m_window, "settings-light");
        const QImage closed = m_window->grabWindow();
        QQuickItem* languages = openByMouse("FromLanguagePicker");
        keep(m_window, "language-list-light");
        // The open list casts a soft shadow on what lies below it, gone a little further down.
        auto* list = languages->property("list").value<QQuickItem*>();
        const QRectF listBox(list->mapToScene({0, 0}), list->size());
        const QImage open = m_window->grabWindow();
        const QPoint shaded(int(listBox.center().x()), int(listBox.bottom()) + 3);
        QVERIFY2(open.pixelColor(shaded).lightness() < closed.pixelColor(shaded).lightness() - 4,
                 qPrintable(open.pixelColor(shaded).name()));
        const QPoint clear = shaded + QPoint(0, 40);
        QCOMPARE(open.pixelColor(clear), closed.pixelColor(clear));
        QTest::keyClick(m_window, Qt::Key_Escape);

        // Back to dark; leaving and coming back shows it.
        openByMouse("ThemePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 1));
        QCOMPARE(pixel(background), palette::color("dark", 900));
        showSettings();
        QCOMPARE(shown("ThemePicker"), "dark");
    }

    void keysChooseAndTypeAhead() {
        showSettings();
        QQuickItem* picker = item("FromLanguagePicker");
        picker->forceActiveFocus();
        // On the closed trigger, typing chooses at once.
        QTest::keyClick(m_window, Qt::Key_N);
        QCOMPARE(preferences().fromLanguage(), "Nepali");
        QVERIFY(!isOpen(picker));

        QTest::keyClick(m_window, Qt::Key_Down);
        QVERIFY(isOpen(picker));
        QTest::keyClick(m_window, Qt::Key_Home);
        QTest::keyClick(m_window, Qt::Key_Up);
        QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(isOpen(picker));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().fromLanguage(), "Nepali");
        QVERIFY(picker->hasActiveFocus());

        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(isOpen(picker));
        QTest::keyClick(m_window, Qt::Key_End);
        QTest::keyClick(m_window, Qt::Key_Up);
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().fromLanguage(), "Yoruba");
        QCOMPARE(shown("FromLanguagePicker"), "Yoruba");
        QVERIFY(picker->hasActiveFocus());

        // Typing in the open list moves the highlight; Space inside a search is part of it, so it
        // neither chooses nor closes.
        QTest::keyClick(m_window, Qt::Key_Enter);
        for (char key : std::string_view("norwegian n"))
            QTest::keyClick(m_window, key);
        QVERIFY(isOpen(picker));
        QCOMPARE(preferences().fromLanguage(), "Yoruba");
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().fromLanguage(), "Norwegian Nynorsk");
        // Once the search is forgotten, Space opens the list again.
        QTRY_VERIFY(
            !picker->property("model").value<QObject*>()->property("searchPending").toBool());
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(isOpen(picker));
        QTest::keyClick(m_window, Qt::Key_Escape);
        preferences().updateFromLanguage("English");
    }

    void pressDragReleaseChoosesInOneGesture() {
        showSettings();
        QQuickItem* picker = item("ThemePicker");
        scrollIntoView(picker);
        const QPoint trigger = centreOf(picker);
        QTest::mousePress(m_window, Qt::LeftButton, {}, trigger);
        QVERIFY(isOpen(picker)); // at the press
        QTRY_VERIFY(listInPlace(picker));
        // The theme row is near the bottom: its list opens above.
        QVERIFY(entryPoint(picker, 0).y() < trigger.y());
        QTest::mouseMove(m_window, trigger + QPoint(6, -8));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, trigger + QPoint(6, -8));
        QVERIFY(isOpen(picker)); // within 10 px of the press: ignored
        QTest::keyClick(m_window, Qt::Key_Escape);

        QTest::mousePress(m_window, Qt::LeftButton, {}, trigger);
        QTRY_VERIFY(listInPlace(picker));
        const QPoint light = entryPoint(picker, 0);
        QTest::mouseMove(m_window, (trigger + light) / 2);
        QTest::mouseMove(m_window, light);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, light);
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().theme(), "light");

        // A release away from the press and outside the list closes it without a choice.
        QTest::mousePress(m_window, Qt::LeftButton, {}, trigger);
        QTest::mouseMove(m_window, trigger + QPoint(0, 40));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, trigger + QPoint(0, 40));
        QVERIFY(!isOpen(picker));
        QCOMPARE(preferences().theme(), "light");
        preferences().updateTheme("dark");
    }

    void outsidePressClosesWithoutReachingTheScreen() {
        showSettings();
        QQuickItem* picker = openByMouse("InputDevicePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("backLink")));
        QVERIFY(!isOpen(picker));
        QCOMPARE(navigation().place(), "/settings");
        QVERIFY(picker->hasActiveFocus());
        QCOMPARE(preferences().monitorDevice(), "");

        // The title bar is drawn over the list but takes no press while it is open either: the
        // maximize button only closes the list.
        openByMouse("FromLanguagePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(m_window->width() - 56, 16));
        QVERIFY(!isOpen(item("FromLanguagePicker")));
        QTest::qWait(200); // fixed: the window must not be maximized within this time
        QCOMPARE(m_window->visibility(), QWindow::Windowed);
        QCOMPARE(m_window->width(), 400);

        openByMouse("InputDevicePicker");
        m_window->resize(m_window->width() + 20, m_window->height());
        QTRY_VERIFY(!isOpen(picker));
        m_window->resize(m_window->width() - 20, m_window->height());
    }

    void deviceChoiceStartsTheMonitor() {
        showSettings();
        QQuickItem* picker = openByMouse("InputDevicePicker");
        QCOMPARE(picker->property("model").value<QObject*>()->property("count").toInt(), 3);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 2));
        QCOMPARE(preferences().monitorDevice(), "hp");
        QCOMPARE(shown("InputDevicePicker"), "Headphones");
        QTRY_VERIFY(m_platform.log().contains("player 1 output hp"));
    }

    // The microphone row lists the system default and then each microphone; a choice is stored
    // and the monitor moves to it, and "System default" goes back to no choice.
    void microphoneChoiceIsStoredAndHeard() {
        showSettings();
        QQuickItem* picker = openByMouse("MicrophonePicker");
        auto* model = picker->property("model").value<QObject*>();
        QCOMPARE(model->property("count").toInt(), 3);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 2));
        QCOMPARE(preferences().microphone(), "usb-mic");
        QCOMPARE(shown("MicrophonePicker"), "USB Microphone");
        QTRY_VERIFY(m_platform.log().contains("capture opened usb-mic"));

        openByMouse("MicrophonePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 0));
        QCOMPARE(preferences().microphone(), "");
        QCOMPARE(shown("MicrophonePicker"), "System default");
        showSettings();
        QCOMPARE(shown("MicrophonePicker"), "System default");
    }

    void openDeviceListFollowsTheDevices() {
        showSettings();
        QQuickItem* picker = openByMouse("OutputDevicePicker");
        auto* model = picker->property("model").value<QObject*>();
        const QList<AudioDevice> before = preferences().devices();
        preferences().setDevices(before + QList<AudioDevice>{{"usb", "USB Headset"}});
        QCOMPARE(model->property("count").toInt(), 4);
        preferences().setDevices({before.first()});
        QCOMPARE(model->property("count").toInt(), 2);
        QVERIFY(isOpen(picker));
        QTest::keyClick(m_window, Qt::Key_Escape);
        preferences().setDevices(before);
    }

    void onlyTheThemeFollowsLaterChanges() {
        showSettings();
        preferences().updateFromLanguage("German");
        preferences().updateOutputDevice("hp");
        preferences().updateTheme("light");
        QCOMPARE(shown("FromLanguagePicker"), "English");
        QCOMPARE(shown("OutputDevicePicker"), "System default");
        QCOMPARE(shown("ThemePicker"), "light");
        showSettings();
        QCOMPARE(shown("FromLanguagePicker"), "German");
        QCOMPARE(shown("OutputDevicePicker"), "Headphones");
        preferences().updateTheme("dark");
        preferences().updateFromLanguage("Klingon");
        showSettings();
        QCOMPARE(shown("FromLanguagePicker"), ""); // not in the table: the chevron alone
        preferences().updateFromLanguage("English");
    }

    // The sixth row: each service can be chosen; "Other Space…" takes an address checked as it
    // is typed and tried once confirmed, and the language pickers follow what the chosen service
    // lists, or say why they cannot.
    void serviceRowChoosesWhatTranslates() {
        auto space = std::make_unique<TestServer>();
        // [label, value] pairs, as Spaces from Gradio 4 on list them.
        const QJsonArray sources{QJsonArray{"English", "eng"}, QJsonArray{"French", "fra"}};
        const QJsonArray targets = QJsonArray{QJsonArray{"Spanish", "spa"}};
        scripted_spaces::serveEndpoint(*space, "/s2st", 3, sources, targets);
        const QString spaceAddress = space->address();
        // A stored language that the Space will not offer.
        preferences().updateToLanguage("German");
        showSettings();
        QQuickItem* picker = openByMouse("ServicePicker");
        auto* model = picker->property("model").value<QObject*>();
        QCOMPARE(model->property("count").toInt(), 4);
        keep(m_window, "service-list-dark");
        const QStringList texts{"On this computer", "SeamlessM4T (Hugging Face)",
                                "SeamlessM4T v2 (Hugging Face)", "Other Space…"};
        const QStringList values{"local", "seamless", "seamless-v2", "other"};
        const auto choose = [&](int index) {
            // The line under the language pickers may just have come or gone: the rows below it
            // are in place once the next frame is drawn.
            awaitFrame();
            if (!isOpen(picker))
                openByMouse("ServicePicker");
            QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, index));
        };
        for (int index : {2, 1, 3}) {
            choose(index);
            QVERIFY(!isOpen(picker));
            QCOMPARE(preferences().service(), values[index]);
            QCOMPARE(shown("ServicePicker"), texts[index]);
            // A hosted service may need a token; only "Other Space…" needs an address.
            QVERIFY(item("TokenField")->isVisible());
            QCOMPARE(item("OtherSpaceField")->isVisible(), index == 3);
            // None of them answers: the line under the language pickers says why (and moves the
            // rows below it down a line).
            QQuickItem* note = item("LanguagesProblem");
            QTRY_VERIFY(note->isVisible());
            if (index == 1) {
                // The hub is not there: the built-in tables stand in, and the line says so.
                QCOMPARE(note->property("text").toString(),
                         "The translation service could not be reached, so the languages it "
                         "offers are not known.");
                QCOMPARE(item("FromLanguagePicker")
                             ->property("model")
                             .value<QObject*>()
                             ->property("count"),
                         95);
            }
        }

        // What is typed is checked at once, without the network, and stored only once good.
        const QString storedBefore = preferences().otherSpace();
        QQuickItem* field = item("OtherSpaceField");
        QQuickItem* input = field->property("input").value<QQuickItem*>();
        scrollIntoView(field);
        // The field at the bottom edge of the page, where a message under it would be hidden.
        QQuickItem* page = pageOf(field);
        const QRectF fieldBox = field->mapRectToItem(page, field->boundingRect());
        page->setProperty("contentY",
                          page->property("contentY").toReal() + fieldBox.bottom() - page->height());
        QTRY_VERIFY(inView(field));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(field));
        input->setProperty("text", QString());
        QQuickItem* problem = item("OtherSpaceProblem");
        const auto said = [&] { return problem->property("text").toString(); };
        for (char key : std::string_view("foo"))
            QTest::keyClick(m_window, key);
        QVERIFY(problem->isVisible());
        QCOMPARE(said(),
                 "Type a hub id such as owner/name, or an address that starts with https://.");
        const QColor errorColour = problem->property("color").value<QColor>();
        for (char key : std::string_view(" bar"))
            QTest::keyClick(m_window, key);
        QCOMPARE(said(), "An address cannot contain blanks; remove them.");
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(said(), "An address cannot contain blanks; remove them.");
        // The message below the field is scrolled into view, not left under the window's edge.
        QTRY_VERIFY(inView(problem));
        QCOMPARE(preferences().otherSpace(), storedBefore);
        keep(m_window, "other-space-refused-dark");

        // A good one that nothing answers at is stored, tried, and said to be unreachable.
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            input->setProperty("text",
                               QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
        }
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(said(), "This Space could not be reached; check the address.",
                                  10000);
        QCOMPARE(problem->property("color").value<QColor>(), errorColour);

        // A Space that translates is stored and said to, in the quiet colour; the pickers take
        // its languages, and the stored language it does not offer is shown as such.
        input->setProperty("text", spaceAddress);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(preferences().otherSpace(), spaceAddress);
        QTRY_COMPARE_WITH_TIMEOUT(said(), "This Space offers speech-to-speech translation.", 10000);
        QVERIFY(problem->property("color").value<QColor>() != errorColour);
        QTRY_COMPARE(
            item("FromLanguagePicker")->property("model").value<QObject*>()->property("count"), 2);
        QVERIFY(!item("LanguagesProblem")->isVisible());
        QCOMPARE(shown("FromLanguagePicker"), "English");
        QCOMPARE(shown("ToLanguagePicker"), "German (not offered by this service)");
        QCOMPARE(item("ToLanguagePicker")->property("model").value<QObject*>()->property("count"),
                 2);
        QCOMPARE(preferences().toLanguage(), "German");
        keep(m_window, "other-space-tried-dark");
        openByMouse("ToLanguagePicker");
        keep(m_window, "space-languages-dark");
        QTest::keyClick(m_window, Qt::Key_Home);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(preferences().toLanguage(), "Spanish");

        // Another service and back: the Space's list returns at once. Once the Space is gone the
        // list stays what it last offered, and the line says so.
        choose(1);
        QCOMPARE(item("FromLanguagePicker")->property("model").value<QObject*>()->property("count"),
                 95);
        QTRY_VERIFY(item("LanguagesProblem")->isVisible());
        space.reset();
        choose(3);
        QCOMPARE(item("FromLanguagePicker")->property("model").value<QObject*>()->property("count"),
                 2);
        QTRY_COMPARE(item("LanguagesProblem")->property("text").toString(),
                     "The translation service could not be reached; these are the languages it "
                     "offered when it last answered.");
        QCOMPARE(item("FromLanguagePicker")->property("model").value<QObject*>()->property("count"),
                 2);

        // Back on this computer the pickers list what the local Space offers once it has
        // answered, now or before; the built-in tables only while it never has.
        choose(0);
        QCOMPARE(preferences().service(), "local");
        QVERIFY(!item("OtherSpaceField")->isVisible());
        QVERIFY(!item("TokenField")->isVisible());
        const TranslationService& service = m_program->service();
        QTRY_VERIFY_WITH_TIMEOUT(
            !service.sourceLanguages().isEmpty() || !service.languagesProblem().isEmpty(), 60000);
        const qsizetype offered = service.sourceLanguages().size();
        QCOMPARE(item("FromLanguagePicker")->property("model").value<QObject*>()->property("count"),
                 offered > 0 ? offered : 95);
        preferences().updateToLanguage("English");

        // The light theme, for the screenshot of the open list.
        preferences().updateTheme("light");
        openByMouse("ServicePicker");
        keep(m_window, "service-list-light");
        QTest::keyClick(m_window, Qt::Key_Escape);
        preferences().updateTheme("dark");
    }

    // Choices that cannot be written are said to last for the session, in one line however many
    // changes fail, and the line goes once a change is saved again.
    void choicesThatCannotBeSavedAreSaidOnce() {
        showSettings();
        QQuickItem* notice = item("SaveProblem");
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        // A folder where the settings file belongs: nothing can be written there.
        const QString file = SettingsStorage().location();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error writing preference theme"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error writing preference theme"));

        QQuickItem* picker = openByMouse("ThemePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 0));
        QCOMPARE(preferences().theme(), "light");
        QTRY_VERIFY(notice->isVisible());
        const QString said = notice->property("text").toString();
        QVERIFY2(said.startsWith("Your choices cannot be saved, so they last only until Zarnu "
                                 "closes: " +
                                 file),
                 qPrintable(said));
        keep(m_window, "settings-not-saved-light");
        // The line has moved the rows below it down: they are in place once a frame is drawn.
        QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(drawn.wait(1000));
        openByMouse("ThemePicker");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, entryPoint(picker, 1));
        QCOMPARE(preferences().theme(), "dark");
        int lines = 0;
        for (QQuickItem* child : allItems(m_window->contentItem()))
            lines += child->isVisible() && child->property("text").toString().contains("saved");
        QCOMPARE(lines, 1);
        QCOMPARE(notice->property("text").toString(), said);

        QVERIFY(QDir(file).removeRecursively());
        preferences().updateTheme("dark");
        QTRY_VERIFY(!notice->isVisible());
    }

    void backArrowReturnsToTheRecordScreen() {
        showSettings();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("backLink")));
        QCOMPARE(navigation().place(), "/settings/settings");
        QTRY_VERIFY(!item("ThemePicker"));
    }
};

int main(int argc, char* argv[]) {
    // A private, empty preferences store for this run.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The hosted services are looked up on a hub that is not there: nothing leaves loopback.
    qputenv("ZARNU_HUB", "http://127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's routing uses the platform until the test goes.
    ScriptedAudioPlatform platform;
    SettingsScreenTest test(platform);
    return QTest::qExec(&test, argc, argv);
}

#include "settings_screen_test.moc"

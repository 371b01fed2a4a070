/*
 * Runs Routing against a scripted audio platform and checks its decisions through what the
 * platform logs, so no real sound is needed. A test fills the platform's devices, builds a Rig
 * from stored preference texts, starts the routing and then changes preferences or replugs
 * devices. The work is asynchronous, so results are read after waiting on passesEnded(),
 * isMonitoring() or a log entry. They come from three places: the log, the preferences with their
 * storage, and the count of passStarted signals.
 */
#include "audio/routing.h"
#include "background/detached_task.h"
#include "preferences/preferences.h"
#include "tests/audio/scripted_audio_platform.h"
#include "tests/routing/memory_storage.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// The kind text decides which list the device ends up in: this one is expected in devices(), the
// one from input() in microphones().
MediaDeviceInfo output(const QString& id, const QString& label) {
    return {QStringLiteral("audiooutput"), id, label};
}

MediaDeviceInfo input(const QString& id, const QString& label) {
    return {QStringLiteral("audioinput"), id, label};
}

const MediaDeviceInfo microphone = input(QStringLiteral("mic"), QStringLiteral("Microphone"));

// Stored preferences as their JSON texts.
QHash<QString, QString> stored(const QString& output, const QString& input,
                               const QString& chosenMicrophone = QString()) {
    QHash<QString, QString> values;
    if (!output.isNull())
        values.insert("outputdevice", '"' + output + '"');
    // Despite its name, this key holds the monitor's playback device: with stored("spk", "hp") the
    // monitor plays on hp.
    if (!input.isNull())
        values.insert("inputdevice", '"' + input + '"');
    if (!chosenMicrophone.isNull())
        values.insert("microphone", '"' + chosenMicrophone + '"');
    return values;
}

// A scripted platform whose microphone takes the given times to open, one per request.
class TestPlatform : public ScriptedAudioPlatform {
public:
    // Used up from the front; once the list is empty, requests go to the base class without an
    // added wait.
    QList<std::chrono::milliseconds> delays;

    // The id is taken by value because the coroutine may be suspended long after the caller's own
    // string is gone.
    QCoro::Task<std::shared_ptr<AudioCapture>> openCapture(QString deviceId) override {
        if (!delays.isEmpty()) {
            QTimer timer;
            timer.setSingleShot(true);
            // The delay is taken before the coroutine suspends, so overlapping requests get
            // different ones. The timer must be running before it is awaited, since awaiting a
            // stopped one does not wait.
            timer.start(delays.takeFirst());
            co_await timer;
        }
        // The base class runs only after the wait, so overlapping requests reach it in the order
        // their waits end, not the order they were made.
        co_return co_await ScriptedAudioPlatform::openCapture(deviceId);
    }
};

// Preferences on a memory storage and the routing over a scripted platform.
struct Rig {
    // The members are initialised in the order they are declared, which matters here: the view is
    // taken while the raw pointer is at hand, then the unique_ptr passes ownership on. The spy is
    // connected before a test calls start(), so the first pass is counted too. Tests declare the
    // platform before the rig, so it is destroyed after the routing that uses it.
    explicit Rig(ScriptedAudioPlatform& platform, QHash<QString, QString> values = {})
        : storage(new MemoryStorage(std::move(values))), store(storage->view()),
          preferences(std::unique_ptr<PreferenceStorage>(storage)), routing(preferences, platform),
          passes(&routing, &Routing::passStarted) {}

    // Not owned here: preferences received it in a unique_ptr, so it must not be deleted, and
    // store is valid only as long as it lives.
    MemoryStorage* storage;
    MemoryStorage::View store;
    Preferences preferences;
    Routing routing;
    QSignalSpy passes;
};

// Keeps the order of the list, so comparing the ids also checks the order of the devices.
QStringList idsOf(const QList<AudioDevice>& devices) {
    QStringList ids;
    for (const AudioDevice& device : devices)
        ids.append(device.deviceId);
    return ids;
}

QStringList deviceIds(const Preferences& preferences) {
    return idsOf(preferences.devices());
}

QStringList microphoneIds(const Preferences& preferences) {
    return idsOf(preferences.microphones());
}

// Whether every pass has run to its end: the microphone opened or refused, its monitor playing
// or failed, and the devices listed.
bool passesEnded() {
    return detachedTasksRunning() == 0;
}

} // namespace

// Each test builds its own platform and rig, so player numbers, logs and pass counts start afresh
// and the tests do not depend on their order.
class RoutingTest : public QObject {
    Q_OBJECT

private slots:
    // The first start lists the playback devices and the microphones apart, in the platform's
    // order, and chooses nothing: the system's defaults serve until the user chooses.
    void firstStartListsDevicesAndChoosesNone() {
        TestPlatform platform;
        // Inputs and outputs are interleaved on purpose: splitting them must give spk, hp and mic,
        // usb-mic, each in this order.
        platform.devices = {microphone, output("spk", "Speakers"), output("hp", "Headphones"),
                            input("usb-mic", "USB Microphone")};
        Rig rig(platform);
        rig.routing.start();
        QTRY_VERIFY(passesEnded());

        QCOMPARE(deviceIds(rig.preferences), (QStringList{"spk", "hp"}));
        QCOMPARE(rig.preferences.devices().at(1).label, "Headphones");
        QCOMPARE(microphoneIds(rig.preferences), (QStringList{"mic", "usb-mic"}));
        QCOMPARE(rig.preferences.microphones().at(1).label, "USB Microphone");
        QCOMPARE(rig.preferences.outputDevice(), "");
        QCOMPARE(rig.preferences.microphone(), "");
        QCOMPARE(rig.passes.size(), 1);
        // Looks for the key itself, so a write of any text, even an empty one, is noticed.
        for (const char* key : {"outputdevice", "inputdevice", "microphone"})
            QVERIFY2(!rig.store.contains(key), key);
        // No monitor is chosen, so the microphone stays closed.
        QVERIFY(!rig.routing.hasCapture());
        // The log also shows a capture that was opened and released again, which hasCapture()
        // alone would miss.
        QCOMPARE(platform.log().filter("capture"), QStringList());
        QVERIFY(!rig.routing.isMonitoring());
    }

    // Devices plugged in or out reach both lists at once, without a pass and without opening the
    // microphone or choosing anything.
    void pluggedDevicesAreListedAtOnce() {
        TestPlatform platform;
        Rig rig(platform);
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        QVERIFY(rig.preferences.devices().isEmpty());
        QVERIFY(rig.preferences.microphones().isEmpty());
        // The new list replaces the old one whole; a device left out of it counts as unplugged.
        platform.replugDevices({microphone, output("usb", "USB Headset")});
        QTRY_COMPARE(deviceIds(rig.preferences), QStringList{"usb"});
        QCOMPARE(microphoneIds(rig.preferences), QStringList{"mic"});
        QCOMPARE(rig.preferences.outputDevice(), "");
        rig.preferences.updateOutputDevice("usb");
        rig.preferences.updateMicrophone("mic");
        // Counted after the two choices above, so that only passes caused by replugging would make
        // a difference.
        const qsizetype passes = rig.passes.size();
        platform.replugDevices({output("usb", "USB Headset"), input("usb-mic", "USB Microphone"),
                                output("hp", "Headphones")});
        QTRY_COMPARE(deviceIds(rig.preferences), (QStringList{"usb", "hp"}));
        QCOMPARE(microphoneIds(rig.preferences), QStringList{"usb-mic"});
        platform.replugDevices({output("hp", "Headphones")});
        QTRY_COMPARE(deviceIds(rig.preferences), QStringList{"hp"});
        QVERIFY(rig.preferences.microphones().isEmpty());
        // The choice of an unplugged device stands, as a stored choice does.
        QCOMPARE(rig.preferences.outputDevice(), "usb");
        QCOMPARE(rig.preferences.microphone(), "mic");
        QCOMPARE(rig.passes.size(), passes);
        QCOMPARE(platform.log().filter("capture"), QStringList());
    }

    void storedOutputMeansASinglePass() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored("hp", {}));
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        QCOMPARE(rig.passes.size(), 1);
        QCOMPARE(rig.preferences.outputDevice(), "hp");
        // Writing the same value again would leave the stored text unchanged, so the writes are
        // counted instead.
        QCOMPARE(rig.store.writes("outputdevice"), 0);
    }

    void noPlaybackDevices() {
        TestPlatform platform;
        platform.devices = {microphone};
        Rig rig(platform);
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        QCOMPARE(rig.passes.size(), 1);
        QVERIFY(rig.preferences.devices().isEmpty());
        QCOMPARE(microphoneIds(rig.preferences), QStringList{"mic"});
        QCOMPARE(rig.preferences.outputDevice(), "");
        QVERIFY(!rig.store.contains("outputdevice"));
        // Proves that the listing ran, so the empty device list is its result and not just the
        // initial state.
        QVERIFY(platform.log().contains("devices listed"));
    }

    void refusedMicrophoneIsLoggedEveryPassAndDevicesStillCome() {
        TestPlatform platform;
        platform.microphoneError = Failure(Cause::DeviceRefused, "Permission denied");
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored({}, "hp"));
        const QRegularExpression refused("^Error accessing microphone: Permission denied");
        // Each call covers one message, and an expected message that never comes fails the test:
        // one is for the pass of start(), the other for the pass of the monitor change.
        QTest::ignoreMessage(QtCriticalMsg, refused);
        QTest::ignoreMessage(QtCriticalMsg, refused);
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        rig.preferences.updateMonitorDevice("spk");
        QTRY_VERIFY(passesEnded());
        QCOMPARE(rig.passes.size(), 2);
        QCOMPARE(deviceIds(rig.preferences), (QStringList{"spk", "hp"}));
        QVERIFY(!rig.routing.isMonitoring());
        QCOMPARE(platform.livePlayers(), 0);
    }

    // "System default" is stored as the empty text; passes leave it as it is, however often
    // they run.
    void storedSystemDefaultStaysUnchosen() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones"), microphone};
        Rig rig(platform, stored("", {}, ""));
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        rig.preferences.updateMonitorDevice("hp");
        QTRY_VERIFY(rig.routing.isMonitoring());
        QCOMPARE(rig.passes.size(), 2);
        QCOMPARE(rig.preferences.outputDevice(), "");
        QCOMPARE(rig.preferences.microphone(), "");
        QCOMPARE(rig.store.writes("outputdevice"), 0);
        QCOMPARE(rig.store.writes("microphone"), 0);
        // On a string list contains() compares whole entries, so this is the capture opened
        // without an id, the default microphone; "capture opened usb-mic" would not match.
        QVERIFY(platform.log().contains("capture opened"));
    }

    // The monitor hears the chosen microphone; choosing another one moves it there, and a
    // microphone that is not listed gives the default one.
    void monitorHearsTheChosenMicrophone() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), microphone, input("usb-mic", "USB")};
        Rig rig(platform, stored({}, "spk", "usb-mic"));
        rig.routing.start();
        QTRY_VERIFY(rig.routing.isMonitoring());
        QCOMPARE(platform.log().filter("capture"), QStringList{"capture opened usb-mic"});

        // Clearing the log does not restart the numbering, so the next player is number 2.
        platform.clearLog();
        rig.preferences.updateMicrophone("mic");
        // Waits for the new player's own entry, so the checks below cannot run on the state left
        // by the old one.
        QTRY_VERIFY(platform.log().contains("player 2 play"));
        QCOMPARE(platform.log().filter("capture"),
                 (QStringList{"capture released", "capture opened mic"}));
        QCOMPARE(rig.passes.size(), 2);

        platform.clearLog();
        rig.preferences.updateMicrophone("gone");
        QTRY_VERIFY(platform.log().contains("player 3 play"));
        QCOMPARE(platform.log().filter("capture"),
                 (QStringList{"capture released", "capture opened, gone not listed"}));
        QCOMPARE(platform.livePlayers(), 1);
    }

    void monitorPlaysOnTheMonitorDevice() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored("spk", {}));
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        QVERIFY(!rig.routing.isMonitoring());

        platform.clearLog();
        rig.preferences.updateMonitorDevice("hp");
        QTRY_VERIFY(rig.routing.isMonitoring());
        // Compares the whole log, so an extra entry or another order fails: the player must be
        // given its output before it plays.
        QCOMPARE(platform.log(),
                 (QStringList{"capture opened", "player 1 created for the microphone",
                              "player 1 output hp", "player 1 play", "devices listed"}));

        // Moving the monitor: the old player falls silent before the new one plays.
        platform.clearLog();
        rig.preferences.updateMonitorDevice("spk");
        QTRY_VERIFY(rig.routing.isMonitoring());
        // Only the first three entries have a fixed order here; the new player's output is looked
        // up separately below.
        QCOMPARE(platform.log().mid(0, 3),
                 (QStringList{"player 1 stop", "player 1 discarded", "capture released"}));
        QVERIFY(platform.log().contains("player 2 output spk"));
        QCOMPARE(platform.livePlayers(), 1);
    }

    void changingTheOutputRestartsTheMonitorOnce() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored("spk", "hp"));
        rig.routing.start();
        QTRY_VERIFY(rig.routing.isMonitoring());
        rig.preferences.updateOutputDevice("hp");
        // Waits for all passes rather than for isMonitoring(), so that a second restart would have
        // shown itself by now.
        QTRY_VERIFY(passesEnded());
        QCOMPARE(rig.passes.size(), 2);
        QCOMPARE(platform.livePlayers(), 1);
        // The leading space matters: it matches "player 1 play" but not "player 1 output hp". The
        // log was not cleared, so the two are the start and one restart.
        QCOMPARE(platform.log().filter(" play").size(), 2);
        QVERIFY(platform.log().contains("player 2 output hp"));
    }

    void monitorOnAMissingDevice() {
        TestPlatform platform;
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored("spk", "gone"));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Error setting the audio output device: No "
                                                "playback device \"gone\"\\.$"));
        rig.routing.start();
        QTRY_VERIFY(passesEnded());
        QVERIFY(!rig.routing.isMonitoring());
        QCOMPARE(platform.livePlayers(), 0);
        QVERIFY(!platform.log().filter(" play").size());
        QCOMPARE(deviceIds(rig.preferences), (QStringList{"spk", "hp"}));
        // The failure concerns only the playback side: the microphone was opened for the monitor
        // and stays held.
        QVERIFY(rig.routing.hasCapture());
    }

    void olderCaptureIsReleasedWhenPassesOverlap() {
        TestPlatform platform;
        // The first request takes 150 ms and the second 10 ms, so the newer pass gets its capture
        // first and the older one comes in late.
        platform.delays = {150ms, 10ms};
        platform.devices = {output("spk", "Speakers"), output("hp", "Headphones")};
        Rig rig(platform, stored("spk", "hp"));
        rig.routing.start();
        rig.preferences.updateMonitorDevice("spk"); // second pass while the first capture opens
        QTRY_VERIFY(passesEnded());

        QCOMPARE(rig.passes.size(), 2);
        const QStringList log = platform.log().filter("capture");
        // At about 10 ms the second pass's capture opens and is kept; at about 150 ms the first
        // pass's opens and is released, because a newer pass has replaced it.
        QCOMPARE(log, (QStringList{"capture opened", "capture opened", "capture released"}));
        QVERIFY(rig.routing.hasCapture());
        QCOMPARE(platform.livePlayers(), 1);
        QVERIFY(platform.log().contains("player 1 output spk"));
        // The outdated pass must not reach the monitor at all: its device hp gets no player, and
        // no second player is created.
        QVERIFY(!platform.log().contains("player 1 output hp"));
        QVERIFY(!platform.log().contains("player 2 created for the microphone"));
    }
};

// Runs on a QCoreApplication, which gives the timers and coroutines an event loop without needing
// a display.
QTEST_GUILESS_MAIN(RoutingTest)
#include "routing_test.moc"

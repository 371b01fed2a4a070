#pragma once

#include "failure/failure.h"
#include "service/translation_service.h"

#include <QString>

// The words of the record screen's status line, one function per situation.
namespace statustext {

// A recording stops by itself after this many seconds: Spaces cut longer speech.
constexpr int recordingLimit = 60;
// From this many seconds on, the line warns that the recording is about to stop.
constexpr int recordingWarning = 55;

// "0:07", "1:00": minutes and seconds.
QString clock(int seconds);
// What the line says while recording: the time so far, then the warning near the limit.
QString recording(int seconds);
// "1st", "2nd", "3rd", "4th", "11th", "21st"...
QString ordinal(int number);
// "In line: 3rd of 7, about 20 s"; the parts the Space did not give are left out.
QString queue(int position, int size, double eta);
// What the line says while a translation is under way, by the service's stage.
QString progress(TranslationService::Stage stage, const QString& hubStage, int position, int size,
                 double eta);
// One sentence naming why a translation failed and, where there is one, what to do. The
// failure's detail is quoted only where it is the Space's own words; `onThisComputer`: the app's
// own translator did the work, not a hosted Space.
QString failure(const Failure& failure, const QString& from, const QString& to,
                bool onThisComputer);
// What the line says once the user has cancelled a translation.
QString cancelled();
// What the line says when a translation ended in a way no cause names.
QString unexpectedFailure();
// One sentence naming why the microphone could not record.
QString microphone(const Failure& failure);
// What the line says when the chosen microphone is missing and the default records instead.
QString microphoneFellBack();
// What the line says when the recording could not be read back to be sent.
QString recordingUnreadable();

} // namespace statustext

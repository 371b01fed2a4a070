#pragma once

#include <QObject>
#include <functional>

// Start-up work that the first frame does not need waits until that frame is on screen, so the
// window appears sooner. Only the program's host awaits a frame; everywhere else (tests, tools)
// such work runs at once, as it does once the frame has come.
namespace first_frame {

// The program's window is about to be made: work handed to afterwards() waits for shown().
void await();
// The first frame is on screen: the work that waited runs now, in the order it came.
void shown();
// Runs `work` now or, while the first frame is awaited, once it is shown; it is dropped when
// `context` is gone by then. GUI thread only.
void afterwards(QObject* context, std::function<void()> work);

} // namespace first_frame

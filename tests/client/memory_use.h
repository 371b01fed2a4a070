#pragma once

#include <QtGlobal>

// This process's memory as the kernel counts it (resident pages, in kB), for tests that hold the
// client's memory to a bound while a server floods it.
namespace memory_use {

// Starts the peak anew from this moment's resident set; false when the kernel refuses.
bool resetPeak();
qint64 residentKb();
qint64 peakKb();

} // namespace memory_use

#pragma once

#include <cstddef>

// Memory the process has freed, handed back to the system once a good deal of it lies unused: the
// C library keeps what is freed for later use, so that a burst of clients would otherwise leave
// the Space as large as it was at its peak for the rest of its run.
class FreedMemory {
public:
    // Hands the free memory back when a few megabytes are free, a megabyte more than last time.
    void giveBack();

private:
    std::size_t m_freeAtLastReturn = 0;
};

#include "background/first_frame.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace first_frame {

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};

bool awaited = false;
std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}

} // namespace

void await() {
    awaited = true;
}

void shown() {
    awaited = false;
    // Work may hand on more work; that runs at once, since the frame is no longer awaited.
    const std::vector<Waiting> ready = std::exchange(waiting(), {});
    for (const Waiting& entry : ready)
        if (entry.context)
            entry.work();
}

void afterwards(QObject* context, std::function<void()> work) {
    if (awaited)
        waiting().push_back({context, std::move(work)});
    else
        work();
}

} // namespace first_frame

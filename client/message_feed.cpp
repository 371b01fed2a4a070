#include "client/message_feed.h"

namespace gradio {

void MessageFeed::push(Item item) {
    m_items.push_back(std::move(item));
    if (auto waiting = std::exchange(m_waiter, {}))
        // Resumed from the event loop, never inside the stream's own signal.
        QMetaObject::invokeMethod(
            &m_context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace gradio

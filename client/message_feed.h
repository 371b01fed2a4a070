#pragma once

#include "failure/failure.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <coroutine>
#include <deque>
#include <optional>

namespace gradio {

// The messages of one job on a server-sent event stream, handed to the job's coroutine one at a
// time, in order. The stream (or the session that routes a shared stream) pushes; the job awaits.
class MessageFeed {
public:
    enum class Kind {
        Message, // a queue message for this job
        Ended,   // the stream ended or failed before the job completed: failure says how
        Closed,  // the job itself asked to stop listening (completion, cancel)
    };
    struct Item {
        Kind kind = Kind::Message;
        QJsonObject message;
        std::optional<Failure> failure;
    };

    MessageFeed() = default;
    MessageFeed(const MessageFeed&) = delete;
    MessageFeed& operator=(const MessageFeed&) = delete;

    void push(Item item);

    struct Awaiter {
        MessageFeed& feed;
        bool await_ready() const noexcept { return !feed.m_items.empty(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { feed.m_waiter = handle; }
        Item await_resume() {
            Item item = std::move(feed.m_items.front());
            feed.m_items.pop_front();
            return item;
        }
    };
    Awaiter next() { return Awaiter{*this}; }

private:
    QObject m_context; // drops pending resumptions when the feed goes away
    std::deque<Item> m_items;
    std::coroutine_handle<> m_waiter;
};

} // namespace gradio

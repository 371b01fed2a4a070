#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <deque>

class QWebSocket;

namespace gradio {

// What happens on a WebSocket, one event at a time, for a coroutine that reads them in order.
// Each text message that is a JSON object comes as a Message; anything else is skipped and, like
// silence, does not count as a sign of life: when no message comes for the inactivity limit,
// next() yields TimedOut. Neither a frame nor a message beyond settings::messageCap() is taken in,
// even in part (the socket refuses it as its first bytes announce it): the socket is dropped and
// next() yields TooLarge.
class SocketFeed {
public:
    enum class Kind { Opened, Message, Closed, Failed, TooLarge, TimedOut };
    struct Event {
        Kind kind;
        QJsonObject message; // for Message
        QString text;        // for Failed: the socket's error
        bool clean = false;  // for Closed: the closing handshake took place
    };

    SocketFeed(QWebSocket* socket, std::chrono::milliseconds limit);
    SocketFeed(const SocketFeed&) = delete;
    SocketFeed& operator=(const SocketFeed&) = delete;

    void setLimit(std::chrono::milliseconds limit) { m_timer.setInterval(limit); }
    double limitSeconds() const { return m_timer.interval() / 1000.0; }

    struct Awaiter {
        SocketFeed& feed;
        bool await_ready() const noexcept { return !feed.m_events.empty(); }
        void await_suspend(std::coroutine_handle<> handle) {
            feed.m_waiter = handle;
            feed.m_timer.start();
        }
        Event await_resume() {
            Event event = std::move(feed.m_events.front());
            feed.m_events.pop_front();
            return event;
        }
    };
    Awaiter next() { return Awaiter{*this}; }

private:
    void push(Event event);

    QObject m_context; // drops pending resumptions when the feed goes away
    QTimer m_timer;
    std::deque<Event> m_events;
    std::coroutine_handle<> m_waiter;
    bool m_closeFrameSeen = false;
    bool m_skipped = false; // a message that is not a JSON object was skipped (said once)
};

} // namespace gradio

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace gradio {

// Where a Space lives and how to reach it.
struct SpaceLocation {
    QString space_id; // hub id or subdomain; empty when space_known is false
    bool space_known = false;
    QString ws_protocol;   // "ws" or "wss"
    QString http_protocol; // "http:" or "https:"
    QString host;          // with ":port" for a non-default port

    QString root() const { return http_protocol + "//" + host; }
};

// The protocol rule for one address or bare host. Throws an Unreachable Failure for an address
// starting with "http" that does not parse, and for an empty text.
SpaceLocation applyProtocolRule(const QString& text);

// The location of a trimmed reference that is not a hub id: a hosted-domain address (whose Space
// id is its subdomain) or any other server. Throws an Unreachable Failure.
SpaceLocation locateAddress(const QString& reference);

// Turns a reference (hub id, hosted-domain address or any server address) into a location; a hub
// id is looked up on the hub. Throws an Unreachable Failure.
QCoro::Task<SpaceLocation> resolveReference(QString reference, QString token);

} // namespace gradio

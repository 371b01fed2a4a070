#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

// Addresses the client talks to, each overridable through the environment, and the inactivity
// limits after which a silent server counts as gone.
namespace gradio::settings {

QString hub();          // ZARNU_HUB: the hub's web API base address
QString spacesDomain(); // ZARNU_SPACES_DOMAIN: the domain under which the hub serves Spaces
QString apiInfo(); // ZARNU_API_INFO: the API-description service for older Spaces; may be empty

// How long a request may go without receiving a byte before it fails.
std::chrono::milliseconds requestLimit();
void setRequestLimit(std::chrono::milliseconds limit);

// How long a whole request may take, however steadily bytes arrive: one for a file sent or
// fetched, one for everything else.
std::chrono::milliseconds requestDeadline();
std::chrono::milliseconds fileDeadline();
void setDeadlines(std::chrono::milliseconds request, std::chrono::milliseconds file);

// The largest replies taken in, in bytes: a configuration, API description or hub record (8 MB); a
// queue message or a job's HTTP reply (32 MB); a file (100 MB).
qint64 metadataCap();
qint64 messageCap();
qint64 fileCap();
void setCaps(qint64 metadata, qint64 message, qint64 file);
// The largest a generating job's outputs may grow through the edits a streaming server sends
// (4 MB): held as they are edited, they cost several times their size in memory.
qint64 outputCap();

// How long a running job (a queue socket, or a plain HTTP run) may go without any message.
std::chrono::milliseconds jobLimit();
void setJobLimit(std::chrono::milliseconds limit);

} // namespace gradio::settings

#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

// Addresses the client talks to, each overridable through the environment, and the inactivity
// limits after which a silent server counts as gone.
namespace gradio::settings {

QString defaultSpace(); // ZARNU_SPACE: the Space the program translates with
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

// The largest replies taken in: a configuration, API description or hub record; a queue message
// or a job's HTTP reply; a file.
inline constexpr qint64 metadataCap = 8 * 1024 * 1024;
inline constexpr qint64 messageCap = 32 * 1024 * 1024;
inline constexpr qint64 fileCap = 100 * 1024 * 1024;

// How long a running job (a queue socket, or a plain HTTP run) may go without any message.
std::chrono::milliseconds jobLimit();
void setJobLimit(std::chrono::milliseconds limit);

} // namespace gradio::settings

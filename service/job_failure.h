#pragma once

#include "service/service_error.h"

#include <QJsonObject>

// The failure a job's error status event stands for. The Space's own words come in a queue
// message it sent (the event then carries that message's "success") or in the "error" member of
// its reply to a job run over plain HTTP; the rest are the client's own fixed texts, which say
// that the connection broke or that the answer could not be used. Those texts go to the log
// only: they never reach the screen as the Space's words.
ServiceError jobFailure(const QJsonObject& event);

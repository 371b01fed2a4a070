#pragma once

#include <QJsonObject>

// What the server says about itself: the "/config" record and the "/info" API description of
// its one endpoint "/run" (seven inputs, speech and text out).
namespace app_description {

constexpr int runIndex = 0;
constexpr int inputCount = 7;

QJsonObject config(bool queued);
QJsonObject info();

} // namespace app_description

#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QVariantList>
#include <functional>

// Runs one translation job with its inputs and gives the job's data event, or throws a
// std::exception whose what() is the failure as it should be reported.
using TranslationRequest = std::function<QCoro::Task<QJsonObject>(QVariantList inputs)>;

// A fresh connection to the default Space for every call, then its "/run" endpoint. A job that
// ends in an error fails with the JSON text of its error status event.
TranslationRequest spaceTranslation();

/*
 * Runs a translation as a coroutine that awaits a client, then that client's prediction, and turns
 * a JobFailure into a standard exception.
 */
#include "translation_request.h"

#include "client.h"
#include "settings.h"

#include <QJsonDocument>
#include <stdexcept>

TranslationRequest spaceTranslation() {
    // Captures nothing and takes the inputs by value, so the suspended coroutine depends on
    // neither the closure nor the caller's list.
    return [](QVariantList inputs) -> QCoro::Task<QJsonObject> {
        try {
            const auto connection = co_await gradio::client(gradio::settings::defaultSpace());
            co_return co_await connection->predict(QStringLiteral("/run"), inputs);
        } catch (const gradio::JobFailure& failure) {
            throw std::runtime_error(
                QJsonDocument(failure.event()).toJson(QJsonDocument::Compact).toStdString());
        }
    };
}

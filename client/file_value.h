#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace gradio {

// Binary content to hand to an endpoint as a file: stands in an input list wrapped in a QVariant
// (QVariant::fromValue) and is uploaded, or turned into a data URL, before the job is sent.
struct FileValue {
    QByteArray content;
    QString mediaType;
    QString fileName; // empty: the upload names it "blob"
};

} // namespace gradio

Q_DECLARE_METATYPE(gradio::FileValue)

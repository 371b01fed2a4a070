#pragma once

#include "space/space_protocol.h"

#include <QJsonObject>
#include <QStringList>

// What the server says about itself: the "/config" record and the "/info" API description of
// its two endpoints, "/run" (seven inputs, speech and text out, like the first SeamlessM4T
// demonstration Space) and "/s2st" (recording, source and target language in, speech and text
// out, like the second). Both add a third output after those two, "Recognised text": what the
// engine heard, which clients of the hosted Spaces' shapes leave unread.
namespace app_description {

constexpr int runIndex = 0;
constexpr int s2stIndex = 1;
constexpr int runInputCount = 7;
constexpr int s2stInputCount = 3;

struct Description {
    SpaceProtocol protocol = SpaceProtocol::WebSocket;
    QString apiPrefix;
    bool queued = true;
    bool generating = false; // jobs give their text out word by word before the end
    // False: "/run" has no name (callable by its fn_index only), so "/s2st" is the one named
    // translation endpoint, as on the second SeamlessM4T Space.
    bool runNamed = true;
    QStringList sourceLanguages;
    QStringList targetLanguages;
};

QJsonObject config(const Description& description);
QJsonObject info(const Description& description);

// The number of inputs of the endpoint at fn_index, or 0 when there is none.
int inputCount(int fnIndex);

} // namespace app_description

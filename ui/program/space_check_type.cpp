#include "ui/program/space_check_type.h"

#include "service/token_store.h"
#include "ui/program/engine_parts.h"

#include <QPointer>
#include <QQmlEngine>

void SpaceCheckType::classBegin() {
    QPointer<TokenStore> tokens = engine_parts::take<TokenStore>(qmlEngine(this));
    setToken([tokens] { return tokens ? tokens->token() : QString(); });
}

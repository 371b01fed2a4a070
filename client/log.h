#pragma once

#include <QLoggingCategory>

// The client's diagnostics. Tokens and signed addresses never go into it.
Q_DECLARE_LOGGING_CATEGORY(lcClient)

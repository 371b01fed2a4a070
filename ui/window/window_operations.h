#pragma once

#include "failure/failure.h"

#include <QString>
#include <QVariant>

class QWindow;

// Carries out one of the window operations the interface may ask for on `window` and returns its
// answer (an invalid QVariant when the operation answers nothing). Throws a Refused Failure,
// saying which operation, for any outside the offered set.
QVariant performWindowOperation(QWindow& window, const QString& operation);

#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

class QWindow;

// An operation the host refused: one it does not offer, or one on a window it does not know;
// what() says which one and why.
class WindowHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Carries out one of the window operations the interface may ask for on `window` and returns its
// answer (an invalid QVariant when the operation answers nothing). Throws WindowHostError for any
// operation outside the offered set.
QVariant performWindowOperation(QWindow& window, const QString& operation);

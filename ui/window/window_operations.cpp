/*
 * Runs a named operation on a window by looking the name up in a table of functions. The table's
 * keys are the whole set of accepted names, so an unlisted name throws before the window is
 * touched. The minimize and maximize operations go through setStates(), which changes just the
 * flags given to it.
 */
#include "ui/window/window_operations.h"

#include <QHash>
#include <QWindow>
#include <functional>

namespace {

using Operation = std::function<QVariant(QWindow&)>;

void setStates(QWindow& window, Qt::WindowStates add, Qt::WindowStates remove) {
    // The other flags survive: minimizing a maximized window leaves both flags set, so the
    // maximized state is not forgotten. Removal comes last, so a flag passed in both sets ends up
    // cleared.
    window.setWindowStates((window.windowStates() | add) & ~remove);
}

bool isMaximized(const QWindow& window) {
    return window.windowStates() & Qt::WindowMaximized;
}

const QHash<QString, Operation>& operations() {
    // Built on the first call and shared afterwards. It is returned by reference, so the iterators
    // that performWindowOperation() compares come from the same table.
    static const QHash<QString, Operation> table = {
        {"minimize",
         [](QWindow& w) {
             setStates(w, Qt::WindowMinimized, {});
             return QVariant();
         }},
        {"maximize",
         [](QWindow& w) {
             setStates(w, Qt::WindowMaximized, {});
             return QVariant();
         }},
        {"unmaximize",
         [](QWindow& w) {
             setStates(w, {}, Qt::WindowMaximized);
             return QVariant();
         }},
        {"toggleMaximize",
         [](QWindow& w) {
             if (isMaximized(w))
                 setStates(w, {}, Qt::WindowMaximized);
             else
                 setStates(w, Qt::WindowMaximized, {});
             return QVariant();
         }},
        {"close",
         [](QWindow& w) {
             w.close();
             return QVariant();
         }},
        {"isMaximized", [](QWindow& w) { return QVariant(isMaximized(w)); }},
    };
    return table;
}

QString refusedMessage(const QString& operation) {
    return QStringLiteral("%1 is not allowed: the host does not offer this feature").arg(operation);
}

} // namespace

QVariant performWindowOperation(QWindow& window, const QString& operation) {
    const auto found = operations().constFind(operation);
    if (found == operations().constEnd())
        throw Failure(Cause::Refused, refusedMessage(operation));
    // Whatever the function returns is passed on; among the entries, only isMaximized gives a
    // valid QVariant.
    return (*found)(window);
}

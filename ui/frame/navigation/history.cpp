#include "ui/frame/navigation/history.h"

void History::visit(const QString& place) {
    if (place == current())
        return;
    m_entries.resize(m_index + 1);
    m_entries.append(place);
    ++m_index;
}

bool History::back() {
    if (m_index == 0)
        return false;
    --m_index;
    return true;
}

bool History::forward() {
    if (m_index + 1 >= m_entries.size())
        return false;
    ++m_index;
    return true;
}

#pragma once

#include <QString>
#include <QStringList>

// The places visited, with the one shown now; going back and forward moves along them.
class History {
public:
    QString current() const { return m_entries.at(m_index); }
    // Adds the place after the current entry, dropping the entries ahead of it; a place equal to
    // the current one replaces it instead.
    void visit(const QString& place);
    // Moves to the previous or next entry; false when there is none.
    bool back();
    bool forward();
    qsizetype size() const { return m_entries.size(); }

private:
    QStringList m_entries{QStringLiteral("/")};
    qsizetype m_index = 0;
};

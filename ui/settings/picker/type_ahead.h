#pragma once

#include <QString>
#include <QStringList>

namespace picker {

// The entry that a type-ahead search selects: the first whose text begins with `search` (letter
// case ignored), looking from `highlighted` onwards and wrapping to the top. A search of one
// character, or of one character repeated, starts after the highlighted entry so that typing the
// same letter again steps on to the next entry with it; a longer search lets the highlighted entry
// itself match. Returns `highlighted` when nothing matches; -1 means no entry is highlighted.
int typeAheadMatch(const QStringList& texts, int highlighted, const QString& search);

// Whether a key's text counts as type-ahead input: printable characters only. A lone blank belongs
// to the search only while one is pending; otherwise Space keeps its own meaning.
bool isTypeAheadText(const QString& text, bool searchPending);

} // namespace picker

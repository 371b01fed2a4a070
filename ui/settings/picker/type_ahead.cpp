#include "ui/settings/picker/type_ahead.h"

#include <algorithm>

namespace picker {

namespace {

bool isOneCharacterRepeated(const QString& search) {
    const QString folded = search.toCaseFolded();
    return std::all_of(folded.cbegin(), folded.cend(),
                       [&](QChar c) { return c == folded.front(); });
}

} // namespace

int typeAheadMatch(const QStringList& texts, int highlighted, const QString& search) {
    const qsizetype count = texts.size();
    if (search.isEmpty() || count == 0)
        return highlighted;
    const bool stepOn = isOneCharacterRepeated(search);
    const QString needle = stepOn ? search.left(1) : search;
    const qsizetype start = std::max<qsizetype>(0, stepOn ? highlighted + 1 : highlighted);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype index = (start + i) % count;
        if (texts[index].startsWith(needle, Qt::CaseInsensitive))
            return int(index);
    }
    return highlighted;
}

bool isTypeAheadText(const QString& text, bool searchPending) {
    if (text.isEmpty() ||
        !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); }))
        return false;
    return searchPending || !text.trimmed().isEmpty();
}

} // namespace picker

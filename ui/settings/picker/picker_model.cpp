#include "ui/settings/picker/picker_model.h"

#include "ui/settings/picker/list_placement.h"
#include "ui/settings/picker/type_ahead.h"

#include <QFontMetricsF>
#include <QSet>
#include <algorithm>

namespace {

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

bool isNothing(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Values come from QML (texts, null, undefined) and from the stored preferences; texts compare as
// texts, and null and undefined are the same absence.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isText(a) && isText(b))
        return a.toString() == b.toString();
    if (isNothing(a) || isNothing(b))
        return isNothing(a) && isNothing(b);
    return a == b;
}

} // namespace

PickerModel::PickerModel(QObject* parent) : QAbstractListModel(parent) {
    m_searchReset.setSingleShot(true);
    m_searchReset.setInterval(1000);
    connect(&m_searchReset, &QTimer::timeout, this, &PickerModel::clearSearch);
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Entry& entry = m_entries[index.row()];
    switch (role) {
    case TextRole:
        return entry.text;
    case ValueRole:
        return entry.value;
    case ChosenRole:
        return index.row() == m_currentIndex;
    }
    return {};
}

QHash<int, QByteArray> PickerModel::roleNames() const {
    return {{TextRole, "text"}, {ValueRole, "value"}, {ChosenRole, "chosen"}};
}

QVariantList PickerModel::entries() const {
    QVariantList list;
    for (const Entry& entry : m_entries)
        list.append(QVariantMap{{"value", entry.value}, {"text", entry.text}});
    return list;
}

PickerModel::Entry PickerModel::entryFrom(const QVariant& item) {
    if (isText(item))
        return {item, item.toString()};
    const QVariantMap map = item.toMap();
    return {map.value("value"), map.value("text").toString()};
}

void PickerModel::setEntries(const QVariantList& items) {
    QList<Entry> entries;
    entries.reserve(items.size());
    for (const QVariant& item : items)
        entries.append(entryFrom(item));
    if (entries == m_entries)
        return;

    const QVariant highlightedValue =
        m_highlightedIndex >= 0 ? m_entries[m_highlightedIndex].value : QVariant();
    const int oldHighlight = m_highlightedIndex;
    updateRows(entries);
    updateCurrent();
    int highlight = -1;
    if (oldHighlight >= 0) {
        highlight = indexOfValue(highlightedValue);
        if (highlight < 0)
            highlight = std::min(oldHighlight, count() - 1);
    }
    setHighlightedIndex(highlight);
    emit entriesChanged();
}

// Applies the new entries as row removals and insertions where the rows that stay keep their
// order, so views keep their items; anything else resets the model.
void PickerModel::updateRows(const QList<Entry>& entries) {
    auto valueIn = [](const QList<Entry>& list, const QVariant& value) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const Entry& e) { return sameValue(e.value, value); });
    };
    QSet<QString> seen;
    bool distinct = true;
    for (const Entry& entry : entries) {
        const QString key = entry.value.toString();
        distinct = distinct && !seen.contains(key);
        seen.insert(key);
    }
    QList<Entry> kept;
    for (const Entry& entry : m_entries)
        if (valueIn(entries, entry.value))
            kept.append(entry);
    QList<Entry> newInOldOrder;
    for (const Entry& entry : entries)
        if (valueIn(kept, entry.value))
            newInOldOrder.append(entry);
    const bool sameOrder =
        std::equal(kept.cbegin(), kept.cend(), newInOldOrder.cbegin(), newInOldOrder.cend(),
                   [](const Entry& a, const Entry& b) { return sameValue(a.value, b.value); });
    if (!distinct || !sameOrder) {
        beginResetModel();
        m_entries = entries;
        endResetModel();
        return;
    }

    for (int row = count() - 1; row >= 0; --row) {
        if (valueIn(entries, m_entries[row].value))
            continue;
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
    for (int row = 0; row < entries.size(); ++row) {
        if (row < count() && sameValue(m_entries[row].value, entries[row].value)) {
            if (m_entries[row].text != entries[row].text) {
                m_entries[row].text = entries[row].text;
                emit dataChanged(index(row), index(row), {TextRole});
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_entries.insert(row, entries[row]);
        endInsertRows();
    }
}

void PickerModel::setValue(const QVariant& value) {
    if (sameValue(value, m_value))
        return;
    m_value = value;
    updateCurrent();
    emit valueChanged();
}

void PickerModel::updateCurrent() {
    const int current = indexOfValue(m_value);
    const int previous = m_currentIndex;
    m_currentIndex = current;
    for (int row : {previous, current})
        if (row >= 0 && row < count())
            emit dataChanged(index(row), index(row), {ChosenRole});
    emit currentChanged();
}

QString PickerModel::shownText() const {
    return m_currentIndex >= 0 ? m_entries[m_currentIndex].text : QString();
}

bool PickerModel::showsPlaceholder() const {
    return m_currentIndex < 0 && (!isText(m_value) || m_value.toString().isEmpty());
}

void PickerModel::setHighlightedIndex(int index) {
    index = std::clamp(index, -1, count() - 1);
    if (index == m_highlightedIndex)
        return;
    m_highlightedIndex = index;
    emit highlightedIndexChanged();
}

void PickerModel::setSearchResetInterval(int milliseconds) {
    if (milliseconds == m_searchReset.interval())
        return;
    m_searchReset.setInterval(milliseconds);
    emit searchResetIntervalChanged();
}

bool PickerModel::choose(int index) {
    if (index < 0 || index >= count())
        return false;
    const QVariant chosenValue = m_entries[index].value;
    if (sameValue(chosenValue, m_value))
        return false;
    setValue(chosenValue);
    emit chosen(chosenValue);
    return true;
}

void PickerModel::highlightChosen() {
    setHighlightedIndex(m_currentIndex >= 0 ? m_currentIndex : 0);
}

void PickerModel::moveHighlight(int step) {
    if (count() == 0)
        return;
    setHighlightedIndex(std::clamp(m_highlightedIndex + step, 0, count() - 1));
}

void PickerModel::highlightFirst() {
    setHighlightedIndex(count() > 0 ? 0 : -1);
}

void PickerModel::highlightLast() {
    setHighlightedIndex(count() - 1);
}

bool PickerModel::isTypeAheadText(const QString& text) const {
    return picker::isTypeAheadText(text, searchPending());
}

QString PickerModel::extendSearch(const QString& text) {
    const bool wasPending = searchPending();
    m_search += text;
    m_searchReset.start();
    if (!wasPending)
        emit searchPendingChanged();
    return m_search;
}

void PickerModel::typeAhead(const QString& text) {
    const QString search = extendSearch(text);
    setHighlightedIndex(picker::typeAheadMatch(texts(), m_highlightedIndex, search));
}

void PickerModel::typeAheadChoose(const QString& text) {
    const QString search = extendSearch(text);
    const int match = picker::typeAheadMatch(texts(), m_currentIndex, search);
    if (match != m_currentIndex)
        choose(match);
}

void PickerModel::clearSearch() {
    m_searchReset.stop();
    if (m_search.isEmpty())
        return;
    m_search.clear();
    emit searchPendingChanged();
}

qreal PickerModel::widestText(const QFont& font) const {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const Entry& entry : m_entries)
        widest = std::max(widest, metrics.horizontalAdvance(entry.text));
    return widest;
}

QRectF PickerModel::placeList(const QRectF& trigger, const QSizeF& list,
                              const QRectF& window) const {
    return picker::placeList(trigger, list, window).rect;
}

QStringList PickerModel::texts() const {
    QStringList list;
    list.reserve(count());
    for (const Entry& entry : m_entries)
        list.append(entry.text);
    return list;
}

int PickerModel::indexOfValue(const QVariant& value) const {
    for (int row = 0; row < count(); ++row)
        if (sameValue(m_entries[row].value, value))
            return row;
    return -1;
}

#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QRectF>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The entries of one picker, the value it shows, its highlight and its type-ahead search.
// Entries are set as a list whose items are either {value, text} maps or plain texts (value and
// text alike). Replacing the entries keeps rows that remain, so an open list changes in place.
class PickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY currentChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY currentChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex WRITE setHighlightedIndex NOTIFY
                   highlightedIndexChanged)
    Q_PROPERTY(bool searchPending READ searchPending NOTIFY searchPendingChanged)
    Q_PROPERTY(int searchResetInterval READ searchResetInterval WRITE setSearchResetInterval NOTIFY
                   searchResetIntervalChanged)

public:
    enum Role { TextRole = Qt::DisplayRole, ValueRole = Qt::UserRole, ChosenRole };

    explicit PickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList entries() const;
    void setEntries(const QVariantList& entries);
    int count() const { return int(m_entries.size()); }

    QVariant value() const { return m_value; }
    void setValue(const QVariant& value);
    // The entry whose value equals the shown value, or -1.
    int currentIndex() const { return m_currentIndex; }
    // The chosen entry's text; empty when no entry has the value.
    QString shownText() const;
    // True when there is no value to show: absent, null or an empty text that no entry has.
    bool showsPlaceholder() const;

    int highlightedIndex() const { return m_highlightedIndex; }
    void setHighlightedIndex(int index);

    bool searchPending() const { return !m_search.isEmpty(); }
    int searchResetInterval() const { return m_searchReset.interval(); }
    void setSearchResetInterval(int milliseconds);

    // Chooses an entry: takes its value and emits chosen() when it differs from the shown value.
    Q_INVOKABLE bool choose(int index);

    // Highlight on opening: the chosen entry, else the first.
    Q_INVOKABLE void highlightChosen();
    // Moves the highlight by `step` entries, stopping at the ends.
    Q_INVOKABLE void moveHighlight(int step);
    Q_INVOKABLE void highlightFirst();
    Q_INVOKABLE void highlightLast();

    Q_INVOKABLE bool isTypeAheadText(const QString& text) const;
    // Type-ahead in an open list: moves the highlight.
    Q_INVOKABLE void typeAhead(const QString& text);
    // Type-ahead on a closed trigger: chooses the matching entry at once.
    Q_INVOKABLE void typeAheadChoose(const QString& text);
    Q_INVOKABLE void clearSearch();

    // Width of the widest entry text in `font`.
    Q_INVOKABLE qreal widestText(const QFont& font) const;
    // Where the list goes for a trigger and a list of natural size, both in window coordinates.
    Q_INVOKABLE QRectF placeList(const QRectF& trigger, const QSizeF& list,
                                 const QRectF& window) const;

signals:
    void entriesChanged();
    void valueChanged();
    void currentChanged();
    void highlightedIndexChanged();
    void searchPendingChanged();
    void searchResetIntervalChanged();
    // The user chose an entry whose value differs from the one shown before.
    void chosen(const QVariant& value);

private:
    struct Entry {
        QVariant value;
        QString text;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static Entry entryFrom(const QVariant& item);
    void updateRows(const QList<Entry>& entries);
    void updateCurrent();
    QStringList texts() const;
    int indexOfValue(const QVariant& value) const;
    QString extendSearch(const QString& text);

    QList<Entry> m_entries;
    QVariant m_value;
    int m_currentIndex = -1;
    int m_highlightedIndex = -1;
    QString m_search;
    QTimer m_searchReset;
};

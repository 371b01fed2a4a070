#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

// The files this server has written: uploads and engine outputs, kept in a private temporary
// folder that goes away with the store, each batch for a limited time. Only these files are
// ever read back or served.
class FileStore {
public:
    struct File {
        QByteArray content;
        QByteArray mediaType;
    };

    struct Incoming {
        QByteArray content;
        QString fileName;
        QByteArray mediaType;
    };

    FileStore();

    bool isValid() const { return m_dir.isValid(); }

    // Writes `content` under a fresh name ending in `fileName` (made safe) and returns its
    // absolute path, or nothing when it cannot be written.
    std::optional<QString> store(const QByteArray& content, const QString& fileName,
                                 const QByteArray& mediaType);
    // Writes the files of one upload together in one fresh folder; their paths in order.
    std::optional<QStringList> store(const QList<Incoming>& files);

    // Removes every batch written longer than `age` ago.
    void removeOlderThan(std::chrono::milliseconds age);

    // The file at exactly `path` when this store wrote it and it is still the same plain file.
    std::optional<File> read(const QString& path) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
    struct Batch {
        QString folder;
        QStringList paths;
        std::chrono::steady_clock::time_point written;
    };

    QHash<QString, QByteArray> m_mediaTypes;
    QList<Batch> m_batches; // oldest first
};

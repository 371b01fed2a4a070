#pragma once

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

// The files this server has written: uploads and engine outputs, kept in a private temporary
// folder that goes away with the store, each batch for a limited time and all of them within a
// total size. Only these files are ever read back or served. The folder is marked as this
// process's, so that a later store can clear what a run that was killed left behind.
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

    enum class Refusal { Full, Unwritable };

    // Removes the folders of earlier stores whose process has ended, then makes its own.
    explicit FileStore(qint64 capacityBytes = 256 * 1024 * 1024);

    bool isValid() const { return !m_root.isEmpty(); }

    // Writes `content` under a fresh name ending in `fileName` (made safe) and returns its
    // absolute path, or nothing when it cannot be written or the store is full.
    std::optional<QString> store(const QByteArray& content, const QString& fileName,
                                 const QByteArray& mediaType);
    // Writes the files of one upload together in one fresh folder; their paths in order, or why
    // they could not be kept.
    std::variant<QStringList, Refusal> store(const QList<Incoming>& files);

    // Removes every batch written longer than `age` ago.
    void removeOlderThan(std::chrono::milliseconds age);

    // The file at exactly `path` when this store wrote it and it is still the same plain file.
    std::optional<File> read(const QString& path) const;

private:
    struct Batch {
        QString folder;
        QStringList paths;
        qint64 bytes;
        std::chrono::steady_clock::time_point written;
    };

    qint64 m_capacity;
    qint64 m_bytes = 0;
    QTemporaryDir m_dir;
    // Held while the store lives; it goes before the folder does.
    std::unique_ptr<QLockFile> m_mark;
    QString m_root;
    QHash<QString, QByteArray> m_mediaTypes;
    QList<Batch> m_batches; // oldest first
};

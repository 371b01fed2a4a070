#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// The files this server has written: uploads and engine outputs, kept in a private temporary
// folder that goes away with the store. Only these files are ever read back or served.
class FileStore {
public:
    struct File {
        QByteArray content;
        QByteArray mediaType;
    };

    FileStore();

    bool isValid() const { return m_dir.isValid(); }

    // Writes `content` under a fresh name ending in `fileName` (made safe) and returns its
    // absolute path, or nothing when it cannot be written.
    std::optional<QString> store(const QByteArray& content, const QString& fileName,
                                 const QByteArray& mediaType);

    // The file at exactly `path` when this store wrote it and it is still the same plain file.
    std::optional<File> read(const QString& path) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
    QHash<QString, QByteArray> m_mediaTypes;
};

#include "file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

QString safeName(const QString& fileName) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = QFileInfo(fileName).fileName();
    name.replace(unsafe, QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(64);
    return name.isEmpty() ? QStringLiteral("blob") : name;
}

} // namespace

FileStore::FileStore() : m_dir(QDir::tempPath() + QStringLiteral("/zarnu-space-XXXXXX")) {
    if (m_dir.isValid())
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
}

std::optional<QString> FileStore::store(const QByteArray& content, const QString& fileName,
                                        const QByteArray& mediaType) {
    const std::optional<QStringList> paths = store({{content, fileName, mediaType}});
    if (!paths)
        return std::nullopt;
    return paths->first();
}

std::optional<QStringList> FileStore::store(const QList<Incoming>& files) {
    if (m_root.isEmpty())
        return std::nullopt;
    // A folder of its own keeps the client's file names while names never collide with
    // another upload's; within the upload, a repeated name gets its place in front.
    const QString folder =
        m_root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(folder))
        return std::nullopt;
    Batch batch{folder, {}, std::chrono::steady_clock::now()};
    bool written = true;
    for (qsizetype i = 0; i < files.size() && written; ++i) {
        QString name = safeName(files[i].fileName);
        if (batch.paths.contains(folder + QLatin1Char('/') + name))
            name = QString::number(i) + QLatin1Char('_') + name;
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                  file.write(files[i].content) == files[i].content.size();
        batch.paths.append(path);
    }
    if (!written) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        m_mediaTypes.insert(batch.paths[i], files[i].mediaType);
    m_batches.append(batch);
    return batch.paths;
}

void FileStore::removeOlderThan(std::chrono::milliseconds age) {
    const auto cutoff = std::chrono::steady_clock::now() - age;
    while (!m_batches.isEmpty() && m_batches.first().written <= cutoff) {
        const Batch batch = m_batches.takeFirst();
        for (const QString& path : batch.paths)
            m_mediaTypes.remove(path);
        QDir(batch.folder).removeRecursively();
    }
}

std::optional<FileStore::File> FileStore::read(const QString& path) const {
    const auto known = m_mediaTypes.constFind(path);
    if (known == m_mediaTypes.constEnd())
        return std::nullopt;
    // Someone may have swapped the file for a link since it was written.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.canonicalFilePath() != path)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return File{file.readAll(), *known};
}

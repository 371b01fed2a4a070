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
    if (m_root.isEmpty())
        return std::nullopt;
    // One folder per file keeps the client's own file name while names never collide.
    const QString folder =
        m_root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(folder))
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + safeName(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(content) != content.size())
        return std::nullopt;
    m_mediaTypes.insert(path, mediaType);
    return path;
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

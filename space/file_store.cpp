#include "space/file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Every store's folder in the system's temporary folder, and the mark its process holds in it.
const QString folderPrefix = QStringLiteral("zarnu-space-");
const QString folderTemplate = folderPrefix + QStringLiteral("XXXXXX");
const QString markName = QStringLiteral("zarnu-space.lock");

QString safeName(const QString& fileName) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = QFileInfo(fileName).fileName();
    name.replace(unsafe, QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(64);
    return name.isEmpty() ? QStringLiteral("blob") : name;
}

// Removes the folders that stores of ended processes left (a Space that was killed removes
// nothing): only folders named as a store names them, of this user, holding a mark whose process
// is gone. A folder without a mark is not known to be ours, or is still being made.
void removeLeftovers() {
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders = temp.entryInfoList({folderPrefix + QStringLiteral("??????")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink())
            continue;
#ifdef Q_OS_UNIX
        if (folder.ownerId() != ::getuid())
            continue;
#endif
        const QString mark = folder.filePath() + QLatin1Char('/') + markName;
        if (!QFileInfo(mark).isFile())
            continue;
        QLockFile lock(mark);
        lock.setStaleLockTime(std::chrono::milliseconds::zero()); // stale only once its process is
        if (!lock.tryLock())
            continue;
        // The mark goes last: until then, another Space starting now sees the folder as taken.
        const QDir leftover(folder.filePath());
        for (const QFileInfo& entry : leftover.entryInfoList(QDir::AllEntries | QDir::System |
                                                             QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.fileName() == markName)
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        lock.unlock();
        temp.rmdir(folder.fileName());
    }
}

// The template of a new store's folder, once the leftovers of ended stores are gone.
QString folderAfterLeftovers() {
    removeLeftovers();
    return QDir::tempPath() + QLatin1Char('/') + folderTemplate;
}

} // namespace

FileStore::FileStore(qint64 capacityBytes)
    : m_capacity(capacityBytes), m_dir(folderAfterLeftovers()) {
    if (!m_dir.isValid())
        return;
    m_mark = std::make_unique<QLockFile>(m_dir.filePath(markName));
    m_mark->setStaleLockTime(std::chrono::milliseconds::zero());
    if (m_mark->tryLock())
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
}

std::optional<QString> FileStore::store(const QByteArray& content, const QString& fileName,
                                        const QByteArray& mediaType) {
    const auto paths = store({{content, fileName, mediaType}});
    if (const auto* stored = std::get_if<QStringList>(&paths))
        return stored->first();
    return std::nullopt;
}

std::variant<QStringList, FileStore::Refusal> FileStore::store(const QList<Incoming>& files) {
    if (m_root.isEmpty())
        return Refusal::Unwritable;
    qint64 bytes = 0;
    for (const Incoming& file : files)
        bytes += file.content.size();
    if (m_bytes + bytes > m_capacity)
        return Refusal::Full;
    // A folder of its own keeps the client's file names while names never collide with
    // another upload's; within the upload, a repeated name gets its place in front.
    const QString folder =
        m_root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(folder))
        return Refusal::Unwritable;
    Batch batch{folder, {}, bytes, std::chrono::steady_clock::now()};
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
        return Refusal::Unwritable;
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        m_mediaTypes.insert(batch.paths[i], files[i].mediaType);
    m_bytes += bytes;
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
        m_bytes -= batch.bytes;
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

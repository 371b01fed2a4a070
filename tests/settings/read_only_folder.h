#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// A folder in which no file can be made or replaced while this lives, as a read-only folder of
// the user's own. Permissions do not hold root back, and the tests run as root in the container,
// so the folder is then made immutable too where the file system allows it (ext4, xfs, btrfs).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path)
        : m_path(std::move(path)), m_permissions(QFile::permissions(m_path)) {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser |
                                          QFile::ExeUser);
        if (!holds())
            setImmutable(true);
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a new file is refused in the folder.
    bool holds() const {
        QTemporaryFile probe(m_path + QStringLiteral("/probe"));
        return !probe.open();
    }

    // Lets the folder be written again.
    void release() {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, m_permissions);
    }

private:
    void setImmutable(bool on) {
#ifdef Q_OS_LINUX
        const int folder = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (folder < 0)
            return;
        int flags = 0;
        if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            if (::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0)
                m_immutable = on;
        }
        ::close(folder);
#else
        Q_UNUSED(on);
#endif
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

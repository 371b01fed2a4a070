// Makes, at build time, the icon files the program and its installation need from the icon set:
//   derive_icons ICON_SET_FOLDER OUTPUT_FOLDER ICON_NAME
// writes OUTPUT_FOLDER/icon.ico (the Windows icon group: 16, 32 and 128 px as 32-bit bitmaps,
// 256 px as PNG) and OUTPUT_FOLDER/hicolor/<N>x<N>/apps/ICON_NAME.png for N = 16, 32, 48, 64, 128
// and 256 (the desktop's icon theme). The 32, 128 and 256 px images are the set's own; the others
// are scaled down from the smallest set image that is larger.
// It needs no display, so it runs on build machines without one.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <map>

namespace {

struct SetImage {
    QImage image;
    QByteArray png; // the file's own bytes
};

// The icon set's images by size: 32x32.png, 128x128.png and 128x128@2x.png (256 px).
std::map<int, SetImage> readIconSet(const QDir& folder, QString* error) {
    const std::map<int, QString> files = {
        {32, "32x32.png"}, {128, "128x128.png"}, {256, "128x128@2x.png"}};
    std::map<int, SetImage> set;
    for (const auto& [size, name] : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return {};
        }
        SetImage entry{{}, file.readAll()};
        entry.image = QImage::fromData(entry.png, "PNG").convertToFormat(QImage::Format_ARGB32);
        if (entry.image.size() != QSize(size, size)) {
            *error = QStringLiteral("%1 is not a %2 x %2 PNG").arg(file.fileName()).arg(size);
            return {};
        }
        set[size] = entry;
    }
    return set;
}

QImage imageOfSize(const std::map<int, SetImage>& set, int size) {
    const auto source = set.lower_bound(size);
    if (source->first == size)
        return source->second.image;
    return source->second.image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An icon entry as a bottom-up 32-bit bitmap with its (all-opaque) AND mask; the alpha channel
// gives the shape.
QByteArray iconBitmap(const QImage& image) {
    const int size = image.width();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(32)
        << quint32(0) << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                << quint8(qAlpha(row[x]));
    }
    const int maskRowBytes = ((size + 31) / 32) * 4;
    bytes.append(QByteArray(maskRowBytes * size, '\0'));
    return bytes;
}

QByteArray ico(const std::map<int, SetImage>& set) {
    QList<QPair<int, QByteArray>> entries;
    for (int size : {16, 32, 128})
        entries.append({size, iconBitmap(imageOfSize(set, size))});
    entries.append({256, set.at(256).png});

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(entries.size());
    quint32 offset = 6 + 16 * entries.size();
    // A width or height of 256 is written as 0.
    for (const auto& [size, data] : entries) {
        out << quint8(size % 256) << quint8(size % 256) << quint8(0) << quint8(0) << quint16(1)
            << quint16(32) << quint32(data.size()) << offset;
        offset += data.size();
    }
    for (const auto& entry : entries)
        out.writeRawData(entry.second.constData(), entry.second.size());
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool writeThemeIcon(const QDir& output, const QString& name, int size, const QImage& image) {
    const QString path =
        output.filePath(QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name));
    QDir().mkpath(QFileInfo(path).path());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: derive_icons ICON_SET_FOLDER OUTPUT_FOLDER ICON_NAME\n", stderr);
        return 2;
    }
    QString error;
    const std::map<int, SetImage> set = readIconSet(QDir(QString::fromLocal8Bit(argv[1])), &error);
    if (set.empty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    if (!write(output.filePath(QStringLiteral("icon.ico")), ico(set)))
        return 1;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (!writeThemeIcon(output, name, size, imageOfSize(set, size)))
            return 1;
    }
    return 0;
}

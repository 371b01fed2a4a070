// Makes the icon set from logo.svg: make_icons LOGO.svg OUTPUT_FOLDER
// Writes 32x32.png, 128x128.png, 128x128@2x.png, icon.ico (16, 32 and 128 px as 32-bit bitmaps,
// 256 px as PNG) and icon.icns (16 to 1024 px as PNG).

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

QImage render(QSvgRenderer& logo, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    logo.render(&painter, QRectF(0, 0, size, size));
    return image;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An icon entry as a bottom-up 32-bit bitmap with its (all-opaque) AND mask.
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

QByteArray ico(QSvgRenderer& logo) {
    QList<QPair<int, QByteArray>> entries;
    for (int size : {16, 32, 128})
        entries.append({size, iconBitmap(render(logo, size))});
    entries.append({256, png(render(logo, 256))});

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(entries.size());
    quint32 offset = 6 + 16 * entries.size();
    for (const auto& [size, data] : entries) {
        out << quint8(size % 256) << quint8(size % 256) << quint8(0) << quint8(0) << quint16(1)
            << quint16(32) << quint32(data.size()) << offset;
        offset += data.size();
    }
    for (const auto& entry : entries)
        out.writeRawData(entry.second.constData(), entry.second.size());
    return bytes;
}

QByteArray icns(QSvgRenderer& logo) {
    const QList<QPair<QByteArray, int>> types = {{"icp4", 16},  {"icp5", 32},  {"ic07", 128},
                                                 {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    for (const auto& [type, size] : types) {
        const QByteArray data = png(render(logo, size));
        out.writeRawData(type.constData(), 4);
        out << quint32(8 + data.size());
        out.writeRawData(data.constData(), data.size());
    }
    QByteArray bytes("icns");
    QDataStream header(&bytes, QIODevice::Append);
    header.setByteOrder(QDataStream::BigEndian);
    header << quint32(8 + body.size());
    return bytes + body;
}

bool write(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: make_icons LOGO.svg OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    QSvgRenderer logo(QString::fromLocal8Bit(argv[1]));
    if (!logo.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const bool written = write(folder, "32x32.png", png(render(logo, 32))) &&
                         write(folder, "128x128.png", png(render(logo, 128))) &&
                         write(folder, "128x128@2x.png", png(render(logo, 256))) &&
                         write(folder, "icon.ico", ico(logo)) &&
                         write(folder, "icon.icns", icns(logo));
    return written ? 0 : 1;
}

// Makes the icon set from logo.svg: make_icons LOGO.svg OUTPUT_FOLDER
// Writes 32x32.png, 128x128.png, 128x128@2x.png and icon.icns (16 to 1024 px as PNG). The build
// derives the Windows icon and the desktop theme's icons from these (derive_icons.cpp).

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

// Draws the logo anew from its vector shapes at each size, so small icons aren't shrunk from
// larger ones. The logo is fitted to the whole square. The fill comes first because a new QImage
// holds uninitialised pixels, which would show wherever the logo leaves the background clear.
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

// The entries are gathered in a body first, because the file's header must give the total length
// before them.
QByteArray icns(QSvgRenderer& logo) {
    const QList<QPair<QByteArray, int>> types = {{"icp4", 16},  {"icp5", 32},  {"ic07", 128},
                                                 {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    for (const auto& [type, size] : types) {
        const QByteArray data = png(render(logo, size));
        // Raw writes are needed here: streaming a QByteArray with << would put its own length in
        // front of the bytes.
        out.writeRawData(type.constData(), 4);
        // An entry's length counts its own 8 bytes of type and length, so a PNG of 1000 bytes is
        // entered as 1008.
        out << quint32(8 + data.size());
        out.writeRawData(data.constData(), data.size());
    }
    QByteArray bytes("icns");
    // Append keeps the four letters already in the array and puts the length after them.
    QDataStream header(&bytes, QIODevice::Append);
    header.setByteOrder(QDataStream::BigEndian);
    header << quint32(8 + body.size());
    return bytes + body;
}

// The folder must exist already, since QFile doesn't create it. A short write counts as a failure
// too.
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
    // The chain stops at the first file that fails, leaving the earlier ones in place.
    const bool written = write(folder, "32x32.png", png(render(logo, 32))) &&
                         write(folder, "128x128.png", png(render(logo, 128))) &&
                         write(folder, "128x128@2x.png", png(render(logo, 256))) &&
                         write(folder, "icon.icns", icns(logo));
    return written ? 0 : 1;
}

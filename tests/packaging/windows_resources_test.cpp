// The Windows executable's resources, checked on the build machine: the icon file the build
// derives (four images: 16, 32 and 128 px as 32-bit bitmaps and 256 px as PNG, each the icon set's
// image), and the resource script compiled with the MinGW resource compiler into the icon group
// and the version record the executable will carry.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>

namespace {

quint16 word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 dword(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One image of an .ico file as its directory describes it.
struct IconEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    QByteArray data;
};

QList<IconEntry> iconEntries(const QByteArray& ico) {
    QList<IconEntry> entries;
    if (ico.size() < 6 || word(ico, 0) != 0 || word(ico, 2) != 1)
        return entries;
    for (int i = 0; i < word(ico, 4); ++i) {
        const qsizetype at = 6 + 16 * i;
        if (at + 16 > ico.size())
            return {};
        const quint32 size = dword(ico, at + 8), offset = dword(ico, at + 12);
        if (offset + size > quint32(ico.size()))
            return {};
        entries.append({quint8(ico[at]) ? quint8(ico[at]) : 256,
                        quint8(ico[at + 1]) ? quint8(ico[at + 1]) : 256, word(ico, at + 6),
                        ico.mid(offset, size)});
    }
    return entries;
}

// A resource of a compiled resource file (.res) with a numbered type and name.
struct Resource {
    int type = 0;
    int name = 0;
    QByteArray data;
};

// Reads the resources of a .res file; names given as text are read as 0.
QList<Resource> resources(const QByteArray& res) {
    QList<Resource> found;
    qsizetype at = 0;
    // A numbered type or name is 0xFFFF and the number; text is UTF-16 up to a null.
    auto idAt = [&res](qsizetype& position) {
        if (word(res, position) == 0xFFFF) {
            const int id = word(res, position + 2);
            position += 4;
            return id;
        }
        while (position + 2 <= res.size() && word(res, position) != 0)
            position += 2;
        position += 2;
        return 0;
    };
    while (at + 32 <= res.size()) {
        const quint32 dataSize = dword(res, at), headerSize = dword(res, at + 4);
        qsizetype position = at + 8;
        const int type = idAt(position);
        const int name = idAt(position);
        if (headerSize < 32 || at + headerSize + dataSize > quint32(res.size()))
            return {};
        found.append({type, name, res.mid(at + headerSize, dataSize)});
        at += headerSize + ((dataSize + 3) & ~3u);
    }
    return found;
}

// A node of a version record: its key, its value's bytes and its children.
struct VersionNode {
    QString key;
    QByteArray value;
    bool text = false;
    QList<VersionNode> children;
};

std::optional<VersionNode> versionNode(const QByteArray& bytes, qsizetype at) {
    if (at + 6 > bytes.size())
        return std::nullopt;
    const qsizetype length = word(bytes, at), end = at + length;
    if (length < 6 || end > bytes.size())
        return std::nullopt;
    VersionNode node;
    node.text = word(bytes, at + 4) == 1;
    qsizetype position = at + 6;
    while (position + 2 <= end && word(bytes, position) != 0) {
        node.key.append(QChar(word(bytes, position)));
        position += 2;
    }
    position = (position + 2 + 3) & ~qsizetype(3);
    // The value's length counts characters for text, bytes otherwise.
    const qsizetype valueBytes = word(bytes, at + 2) * (node.text ? 2 : 1);
    node.value = bytes.mid(position, qMin(valueBytes, end - position));
    position = (position + valueBytes + 3) & ~qsizetype(3);
    while (position < end) {
        const std::optional<VersionNode> child = versionNode(bytes, position);
        if (!child)
            return std::nullopt;
        node.children.append(*child);
        position = (position + word(bytes, position) + 3) & ~qsizetype(3);
    }
    return node;
}

// The text values of the version record's first string table, by key.
QMap<QString, QString> versionStrings(const VersionNode& record) {
    QMap<QString, QString> strings;
    for (const VersionNode& info : record.children) {
        if (info.key != QLatin1String("StringFileInfo") || info.children.isEmpty())
            continue;
        for (const VersionNode& string : info.children.first().children) {
            QString value;
            for (qsizetype i = 0; i + 1 < string.value.size(); i += 2) {
                const quint16 unit = word(string.value, i);
                if (unit == 0)
                    break;
                value.append(QChar(unit));
            }
            strings.insert(string.key, value);
        }
    }
    return strings;
}

// The share of an image's area that its shape covers (mean opacity).
double coverage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double alpha = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x)
            alpha += qAlpha(argb.pixel(x, y)) / 255.0;
    }
    return argb.isNull() ? 0 : alpha / (argb.width() * argb.height());
}

} // namespace

class WindowsResourcesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void iconFileHoldsTheFourImagesOfTheSet() {
        const QList<IconEntry> entries = iconEntries(readFile(ICON_FILE));
        QCOMPARE(entries.size(), 4);
        const int sizes[] = {16, 32, 128, 256};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(entries[i].width, sizes[i]);
            QCOMPARE(entries[i].height, sizes[i]);
            QCOMPARE(entries[i].bitCount, 32);
        }
        // 16, 32 and 128 px: 32-bit bitmaps, stored twice as high for the mask that follows.
        for (int i = 0; i < 3; ++i) {
            const QByteArray& bitmap = entries[i].data;
            QVERIFY(bitmap.size() >= 40);
            QCOMPARE(dword(bitmap, 0), 40u);
            QCOMPARE(int(dword(bitmap, 4)), sizes[i]);
            QCOMPARE(int(dword(bitmap, 8)), 2 * sizes[i]);
            QCOMPARE(word(bitmap, 14), 32);
        }
        // 256 px: the set's PNG itself.
        QVERIFY(entries[3].data.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(entries[3].data, readFile(ICON_SET_DIR "/128x128@2x.png"));

        // Each image, as a decoder of .ico files reads it, is the set's image of that size; the
        // 16 px one is the same as the window's 16 px icon.
        QImageReader reader(ICON_FILE, "ico");
        QCOMPARE(reader.imageCount(), 4);
        const QString expected[] = {WINDOW_ICON_16, ICON_SET_DIR "/32x32.png",
                                    ICON_SET_DIR "/128x128.png", ICON_SET_DIR "/128x128@2x.png"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(reader.jumpToImage(i));
            // The reader hands the bitmaps out premultiplied: compared that way, they match
            // exactly.
            const auto format = QImage::Format_ARGB32_Premultiplied;
            const QImage image = reader.read().convertToFormat(format);
            QCOMPARE(image.size(), QSize(sizes[i], sizes[i]));
            // (Read from the bytes: a file named @2x would be read at twice the pixel ratio.)
            QCOMPARE(image, QImage::fromData(readFile(expected[i])).convertToFormat(format));
        }
        // The derived 16 px image shows the logo: it covers about as much of its square as the
        // 32 px one does.
        const double small = coverage(QImage(WINDOW_ICON_16));
        const double large = coverage(QImage(ICON_SET_DIR "/32x32.png"));
        QVERIFY2(small > 0.1 && qAbs(small - large) < 0.1,
                 qPrintable(QStringLiteral("16 px %1, 32 px %2").arg(small).arg(large)));
    }

    void resourceScriptCompilesToTheIconGroupAndVersionRecord() {
        QVERIFY2(QFile::exists(WINDRES),
                 "x86_64-w64-mingw32-windres is missing: install binutils-mingw-w64-x86-64");
        // The script needs no Windows headers, so the build machine's C preprocessor serves.
        const QString compiled = m_dir.filePath(QStringLiteral("zarnu.res"));
        QProcess windres;
        windres.start(WINDRES,
                      {"--preprocessor=cpp", "-i", RESOURCE_SCRIPT, "-O", "res", "-o", compiled});
        QVERIFY(windres.waitForFinished(60000));
        QVERIFY2(windres.exitCode() == 0, windres.readAllStandardError().constData());

        const QList<Resource> all = resources(readFile(compiled));
        QVERIFY(!all.isEmpty());
        QMap<int, QByteArray> icons;
        QList<QByteArray> groups, versions;
        for (const Resource& resource : all) {
            if (resource.type == 3)
                icons.insert(resource.name, resource.data);
            else if (resource.type == 14)
                groups.append(resource.data);
            else if (resource.type == 16)
                versions.append(resource.data);
        }

        // One icon group of four images, each the icon file's image of that size.
        QCOMPARE(groups.size(), 1);
        const QByteArray& group = groups.first();
        QCOMPARE(word(group, 2), 1);
        QCOMPARE(word(group, 4), 4);
        QCOMPARE(group.size(), 6 + 4 * 14);
        const QList<IconEntry> images = iconEntries(readFile(ICON_FILE));
        QCOMPARE(images.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const qsizetype at = 6 + 14 * i;
            QCOMPARE(quint8(group[at]) ? quint8(group[at]) : 256, images[i].width);
            QCOMPARE(word(group, at + 6), 32);
            QCOMPARE(icons.value(word(group, at + 12)), images[i].data);
        }
        QCOMPARE(icons.size(), 4);

        // The version record: 0.0.0.0 as numbers, the product name and the versions as text.
        QCOMPARE(versions.size(), 1);
        const std::optional<VersionNode> record = versionNode(versions.first(), 0);
        QVERIFY(record);
        QCOMPARE(record->key, QStringLiteral("VS_VERSION_INFO"));
        QCOMPARE(record->value.size(), 52);
        QCOMPARE(dword(record->value, 0), 0xFEEF04BDu);
        for (qsizetype at : {8, 12, 16, 20})
            QCOMPARE(dword(record->value, at), 0u);
        const QMap<QString, QString> strings = versionStrings(*record);
        QCOMPARE(strings.value("ProductName"), QStringLiteral("Zarnu"));
        QCOMPARE(strings.value("FileVersion"), QStringLiteral("0.0.0"));
        QCOMPARE(strings.value("ProductVersion"), QStringLiteral("0.0.0"));
        QVERIFY(!strings.value("FileDescription").isEmpty());
    }
};

QTEST_GUILESS_MAIN(WindowsResourcesTest)
#include "windows_resources_test.moc"

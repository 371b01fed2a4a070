#include "ui/theme/fonts.h"

#include "background/first_frame.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <array>
#include <cstddef>

namespace fonts {

namespace {

// Registered in this order: where a weight lies halfway between two faces (600 between Medium and
// Bold) the face registered first is drawn, so Medium comes before Bold however the faces are
// split between the first frame and later.
constexpr std::array faces{"Medium", "Thin", "Light", "Regular", "Bold", "Black"};
// The title bar's word, weight 600, is the only text in the first frame.
constexpr int facesOfFirstFrame = 1;

// Registers `faces` up to `count`, each once; false once any could not be registered.
bool registerFaces(size_t count) {
    static size_t registered = 0;
    static bool all = true;
    for (; registered < count; ++registered) {
        const QString path =
            QStringLiteral(":/Zarnu/Theme/fonts/Roboto-%1.ttf").arg(faces[registered]);
        // The face is read in place from the program's resources rather than copied, which
        // keeps its 300 KB out of the process's own memory. Resources are stored uncompressed
        // unless the build compresses them; then the face is unpacked.
        const QResource resource(path);
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                          qsizetype(resource.size()))
                : resource.uncompressedData();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qWarning("Could not load the font %s", qPrintable(path));
            all = false;
        }
    }
    return all;
}

void setDefaultFont() {
    static const bool set = [] {
        QFont font(QStringList{QStringLiteral("Roboto")});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(16);
        QGuiApplication::setFont(font);
        return true;
    }();
    Q_UNUSED(set);
}

} // namespace

bool load() {
    const bool all = registerFaces(faces.size());
    setDefaultFont();
    return all;
}

void loadForStart() {
    registerFaces(facesOfFirstFrame);
    setDefaultFont();
    first_frame::afterwards(qApp, [] { load(); });
}

} // namespace fonts

// The path of a "/file=" request, as the local Space resolves it to a file it wrote. Input: the
// request target, where "{file}" stands for the path of a file the Space stored and "{root}" for
// its folder. Whatever the path says (dot segments, escapes, other files), only exactly the stored
// path gives that file, and nothing else gives any file.
#include "fuzz/fuzz_input.h"
#include "space/file_store.h"
#include "space/http_request.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FileStore store;
    static const QString stored =
        store.store(QByteArray("RIFF...WAVE"), QStringLiteral("audio.wav"), "audio/wav")
            .value_or(QString());
    if (stored.isEmpty())
        __builtin_trap();
    static const QString prefix = QStringLiteral("/file=");

    QByteArray target = fuzz_input::bytes(data, size);
    target.replace("{file}", stored.toUtf8());
    target.replace("{root}", QFileInfo(stored).path().toUtf8());
    const auto read = parseRequestHead("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                                       HttpHeadLimits{64 * 1024, 8});
    const auto* request = std::get_if<HttpRequest>(&read);
    if (!request || !request->path.startsWith(prefix))
        return 0;
    const QString path = request->path.mid(prefix.size());
    const std::optional<FileStore::File> found = store.read(path);
    if (found && (path != stored || found->content != "RIFF...WAVE"))
        __builtin_trap();
    return 0;
}

#pragma once

#include <QByteArray>
#include <QStringList>

// What can still be read from a settings file that QSettings cannot take as it stands: one saved
// as UTF-16, or with junk lines, or with a quotation mark left open that would take the lines
// after it into its value.
namespace readable_lines {

// An INI text of the lines of `bytes` that set one of `keys` in the general section and end on
// their own line (no quotation mark left open, no line continued), decoded from UTF-16 or UTF-32
// when the bytes start with a byte-order mark. Read through it, a damaged line costs only itself.
QByteArray of(const QByteArray& bytes, const QStringList& keys);

// Whether the bytes start with the byte-order mark of a text that is not UTF-8, which QSettings
// would read as junk.
bool notUtf8(const QByteArray& bytes);

} // namespace readable_lines

#pragma once

#include <QString>

namespace gradio {

// Compares Gradio versions: negative when a is below b, 0 when equal, positive when above.
// Majors and minors compare by numeric collation; a rest with a pre-release or build part sorts
// below one without. An empty version counts as "2.0.0".
int compareVersions(const QString& a, const QString& b);

inline bool versionBelow(const QString& a, const QString& b) {
    return compareVersions(a, b) < 0;
}

} // namespace gradio

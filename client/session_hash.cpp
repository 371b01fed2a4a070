#include "client/client.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace gradio {

// The base-36 digits of a fraction in [0, 1), as few as still identify it among doubles: digits
// are produced while they carry information above half the gap to the next double, and the last
// one is rounded.
QString fractionToBase36(double fraction) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    double delta = 0.5 * (std::nextafter(fraction, 1.0) - fraction);
    delta = std::max(std::nextafter(0.0, 1.0), delta);
    QByteArray out;
    while (fraction >= delta) {
        fraction *= 36;
        delta *= 36;
        const int digit = static_cast<int>(fraction);
        out.append(digits[digit]);
        fraction -= digit;
        if ((fraction > 0.5 || (fraction == 0.5 && (digit & 1))) && fraction + delta > 1) {
            // Round up, carrying through trailing "z" digits.
            while (!out.isEmpty()) {
                const char last = out.back();
                out.chop(1);
                const int value = last > '9' ? last - 'a' + 10 : last - '0';
                if (value + 1 < 36) {
                    out.append(digits[value + 1]);
                    break;
                }
            }
            break;
        }
    }
    return QString::fromLatin1(out);
}

QString makeSessionHash() {
    for (;;) {
        const QString hash = fractionToBase36(QRandomGenerator::global()->generateDouble());
        if (!hash.isEmpty()) // 0, or a fraction that rounds up to 1, has no digits
            return hash;
    }
}

} // namespace gradio

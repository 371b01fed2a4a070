/*
 * Maps a colour name to a gradient and an icon, and holds the result for QML. lookFor() puts a
 * look together from the palette and the path constants on each call; the object keeps the one for
 * its current name and replaces it whole when the name changes, with one signal standing for all
 * its properties.
 */
#include "ui/translate/button/record_button_look.h"

#include "ui/theme/palette.h"

namespace recordbutton {

namespace {

// The second subpath runs clockwise against the first one's anticlockwise course, which keeps it a
// hole under a winding fill such as OutlinedIcon's; turned round, it would be filled in.
const QString speakingHeadPath = QStringLiteral(
    "M16.9337 8.96494C16.426 5.03562 13.0675 2 9 2 4.58172 2 1 5.58172 1 10 1 11.8924 1.65707 "
    "13.6313 2.7555 15.0011 3.56351 16.0087 4.00033 17.1252 4.00025 18.3061L4 22H13L13.001 "
    "19H15C16.1046 19 17 18.1046 17 17V14.071L18.9593 13.2317C19.3025 13.0847 19.3324 12.7367 "
    "19.1842 12.5037L16.9337 8.96494ZM3 10C3 6.68629 5.68629 4 9 4 12.0243 4 14.5665 6.25141 "
    "14.9501 9.22118L15.0072 9.66262 16.5497 12.0881 15 12.7519V17H11.0017L11.0007 "
    "20H6.00013L6.00025 18.3063C6.00036 16.6672 5.40965 15.114 4.31578 13.7499 3.46818 12.6929 "
    "3 11.3849 3 10ZM21.1535 18.1024 19.4893 16.9929C20.4436 15.5642 21 13.8471 21 12.0001 21 "
    "10.153 20.4436 8.4359 19.4893 7.00722L21.1535 5.89771C22.32 7.64386 23 9.74254 23 12.0001 "
    "23 14.2576 22.32 16.3562 21.1535 18.1024Z");

// Two bars of 2 by 14 units, each 32 units round, so a progressive outline has finished the left
// bar at half its length and then starts on the right one.
const QString pausePath = QStringLiteral("M6 5H8V19H6V5ZM16 5H18V19H16V5Z");

// The pieces are split in the middle of numbers, even between a minus sign and its digits, and
// must join with nothing in between: a space at such a seam would make parseSvgPath() refuse the
// path.
const QString spinnerPath = QStringLiteral(
    "M16 8c-0.020-1.045-0.247-2.086-0.665-3.038-0.417-0.953-1.023-1.817-1.766-2.53s-1.624-1.278-"
    "2.578-1.651c-0.953-0.374-1.978-0.552-2.991-0.531-1.013 0.020-2.021 0.24-2.943 0.646-0.923 "
    "0.405-1.758 0.992-2.449 1.712s-1.237 1.574-1.597 2.497c-0.361 0.923-0.533 1.914-0.512 2.895 "
    "0.020 0.981 0.234 1.955 0.627 2.847 0.392 0.892 0.961 1.7 1.658 2.368s1.523 1.195 2.416 "
    "1.543c0.892 0.348 1.851 0.514 2.799 0.493 0.949-0.020 1.89-0.227 2.751-0.608 0.862-0.379 "
    "1.642-0.929 2.287-1.604s1.154-1.472 1.488-2.335c0.204-0.523 0.342-1.069 0.415-1.622 0.019 "
    "0.001 0.039 0.002 0.059 0.002 0.552 0 1-0.448 1-1 0-0.028-0.001-0.056-0.004-0.083h0.004zM14."
    "411 10.655c-0.367 0.831-0.898 1.584-1.55 2.206s-1.422 1.112-2.254 1.434c-0.832 0.323-1.723 "
    "0.476-2.608 0.454-0.884-0.020-1.759-0.215-2.56-0.57-0.801-0.354-1.526-0.867-2.125-1.495s-"
    "1.071-1.371-1.38-2.173c-0.31-0.801-0.457-1.66-0.435-2.512s0.208-1.694 0.551-2.464c0.342-"
    "0.77 0.836-1.468 1.441-2.044s1.321-1.029 2.092-1.326c0.771-0.298 1.596-0.438 2.416-0.416s1."
    "629 0.202 2.368 0.532c0.74 0.329 1.41 0.805 1.963 1.387s0.988 1.27 1.272 2.011c0.285 0.74 "
    "0.418 1.532 0.397 2.32h0.004c-0.002 0.027-0.004 0.055-0.004 0.083 0 0.516 0.39 0.94 0.892 "
    "0.994-0.097 0.544-0.258 1.075-0.481 1.578z");

} // namespace

std::optional<Look> lookFor(const QString& colourName) {
    // Names are matched exactly, including case. The 2 at the end makes this outline complete
    // after half the run, where the other looks take all of it.
    if (colourName == u"primary")
        return Look{{palette::color("primary", 500), palette::color("primary", 400)},
                    {"speaking-head", speakingHeadPath, 24, 64, palette::color("primary", 900), 2}};
    if (colourName == u"recording")
        return Look{{palette::color("alert", 500), palette::color("alert", 400)},
                    {"pause", pausePath, 24, 64, palette::color("alert", 900), 1}};
    if (colourName == u"loading")
        return Look{{palette::color("happy", 500), palette::color("happy", 400)},
                    {"spinner", spinnerPath, 16, 32, QColor(), 1}};
    return std::nullopt;
}

} // namespace recordbutton

RecordButtonLook::RecordButtonLook(QObject* parent)
    : QObject(parent), m_colourName("primary"), m_look(*recordbutton::lookFor(m_colourName)) {}

void RecordButtonLook::setColourName(const QString& name) {
    if (name == m_colourName)
        return;
    // The name is kept even when it has no look, so colourName reads back what was set, and
    // setting the same unknown name again returns early without a second warning.
    m_colourName = name;
    if (auto look = recordbutton::lookFor(name)) {
        m_look = *look;
    } else {
        qWarning("RecordButton: no look for the colour name \"%s\"; showing \"primary\"",
                 qPrintable(name));
        m_look = *recordbutton::lookFor("primary");
    }
    // Sent after both name and look are in place, so that bindings never read a new name with an
    // old gradient or icon.
    emit lookChanged();
}

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the record button shows for each colour name of the screen's visible state.
namespace recordbutton {

// A radial gradient from the centre of a disc's box to its corners.
struct Gradient {
    QColor centre;
    QColor edge;
};

// A one-path icon drawn from a square box of `box` units at `size` px.
struct Icon {
    QString name;
    QString path;
    double box = 24;
    double size = 64;
    // The fill; invalid for the current text colour.
    QColor fill;
    // How many lengths of its white outline the progressive drawing runs through in its 2 s: the
    // outline is complete after 1/`drawnLengths` of the run and stays so.
    double drawnLengths = 1;
};

struct Look {
    Gradient gradient;
    Icon icon;
};

// The look of "primary" (idle), "recording" and "loading"; nothing for any other name.
std::optional<Look> lookFor(const QString& colourName);

} // namespace recordbutton

// The look of the record button for a colour name, for QML: the face's and halo's gradient and
// the icon to show. An unknown name looks like "primary" and is reported once. The button holds one
// look per icon as well, so each icon keeps its own drawing while it is out of view.
class RecordButtonLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString colourName READ colourName WRITE setColourName NOTIFY lookChanged)
    Q_PROPERTY(QColor centreColour READ centreColour NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeColour READ edgeColour NOTIFY lookChanged)
    // "speaking-head", "pause" or "spinner".
    Q_PROPERTY(QString iconName READ iconName NOTIFY lookChanged)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY lookChanged)
    Q_PROPERTY(double iconBox READ iconBox NOTIFY lookChanged)
    Q_PROPERTY(double iconSize READ iconSize NOTIFY lookChanged)
    // Invalid when the icon takes the current text colour.
    Q_PROPERTY(QColor iconFill READ iconFill NOTIFY lookChanged)
    Q_PROPERTY(double drawnLengths READ drawnLengths NOTIFY lookChanged)

public:
    explicit RecordButtonLook(QObject* parent = nullptr);

    QString colourName() const { return m_colourName; }
    void setColourName(const QString& name);
    QColor centreColour() const { return m_look.gradient.centre; }
    QColor edgeColour() const { return m_look.gradient.edge; }
    QString iconName() const { return m_look.icon.name; }
    QString iconPath() const { return m_look.icon.path; }
    double iconBox() const { return m_look.icon.box; }
    double iconSize() const { return m_look.icon.size; }
    QColor iconFill() const { return m_look.icon.fill; }
    double drawnLengths() const { return m_look.icon.drawnLengths; }

signals:
    void lookChanged();

private:
    QString m_colourName;
    recordbutton::Look m_look;
};

#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

class QQmlEngine;
class QJSEngine;

// The shared look, one for the program (QML's singleton is the one the program handed to its
// engine, or else a dark one of the engine's own): the dark-mode switch, the named colours of the
// palette, the frame's colours, the typeface, the named curves and the default motion.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // The frame's colours, which every screen inside it takes unless it gives its own.
    Q_PROPERTY(QColor textColor READ textColor NOTIFY darkChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY darkChanged)
    // The outline of boxes on the page (pickers, text fields) where their fill alone would not
    // stand out from it (light mode); transparent where it does.
    Q_PROPERTY(QColor outlineColor READ outlineColor NOTIFY darkChanged)
    // Text is 16 px on 24 px lines unless a screen says otherwise.
    Q_PROPERTY(int fontSize READ fontSize CONSTANT)
    Q_PROPERTY(int lineHeight READ lineHeight CONSTANT)
    // Hover and focus colour changes take this long on the "colour-change" curve.
    Q_PROPERTY(int colourChangeDuration READ colourChangeDuration CONSTANT)

public:
    static constexpr int fontSize() { return 16; }
    static constexpr int lineHeight() { return 24; }
    static constexpr int colourChangeDuration() { return 150; }

    explicit Theme(QObject* parent = nullptr) : QObject(parent) {}
    // The engine's theme: the one handed to it, or else a dark one of its own.
    static Theme* create(QQmlEngine* engine, QJSEngine*);

    // Registers every carried Roboto face now and makes Roboto 16 px the default font. When the
    // application object is made, the default font and the first frame's face come by themselves,
    // and the other faces once that frame is on screen; calling this again does nothing more.
    static bool loadFonts();

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor textColor() const;
    QColor backgroundColor() const;
    QColor outlineColor() const;

    // A colour by family and shade, such as ("dark", 950); invalid when the palette has no such
    // shade.
    Q_INVOKABLE static QColor color(const QString& family, int shade);
    // A named curve as the list that `Easing.BezierSpline` takes in `easing.bezierCurve`:
    // "ease-in-out", "ease-out", "ease-in", "ease", "linear", "colour-change", "settle".
    Q_INVOKABLE static QVariantList curve(const QString& name);
    // The default motion of a kind of value: "scale", "scale-to-zero", "offset", "rotation" give
    // a spring {stiffness, damping, mass}; "run" (through more than two values) and "other"
    // (opacity, colours, blur) give {duration, curve}.
    Q_INVOKABLE static QVariantMap motion(const QString& kind);
    // A colour in motion between two colours at eased progress 0..1 (see mixColours()).
    Q_INVOKABLE static QColor mix(const QColor& from, const QColor& to, double progress);

signals:
    void darkChanged();

private:
    // Not offered to QML: a binding would not see the flag read inside a call and would keep its
    // first answer, so QML chooses with `Theme.dark ? darkValue : lightValue`.
    QColor pair(const QColor& light, const QColor& dark) const { return m_dark ? dark : light; }
    bool m_dark = true;
};

// QML's Theme singleton. Registered apart from the class because Qt would otherwise make one with
// the default constructor, never asking create().
struct ThemeType {
    Q_GADGET
    QML_FOREIGN(Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

public:
    static Theme* create(QQmlEngine* engine, QJSEngine* js) { return Theme::create(engine, js); }
};

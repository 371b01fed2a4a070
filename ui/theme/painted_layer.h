#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An item painted into a texture that is kept while its look and size stay the same, so moving,
// scaling, turning and fading it from frame to frame cost no painting. Subclasses keep their look
// in fields set through change(), which repaints and tells QML.
class PaintedLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PaintedLayer(QQuickItem* parent = nullptr);

signals:
    void lookChanged();

protected:
    template <typename T> void change(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        emit lookChanged();
        update();
    }
};

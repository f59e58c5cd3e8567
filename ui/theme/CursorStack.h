#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// The application's cursor stack: a pushed cursor shows over every window until it is popped, and popping brings
// back the cursor that was current before the push.
class CursorStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(int currentShape READ currentShape NOTIFY changed)

public:
    using QObject::QObject;

    // A Qt::CursorShape.
    Q_INVOKABLE void push(int shape);
    // Pops the top cursor; nothing when the stack is empty.
    Q_INVOKABLE void pop();

    // The number of cursors on the stack.
    int depth() const;
    // The Qt::CursorShape on top of the stack, -1 when the stack is empty.
    int currentShape() const;

signals:
    void changed();
};

} // namespace tarnwell

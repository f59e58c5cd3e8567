/*
 * Pushes and pops the application's override cursors and keeps its own count of them, because Qt
 * does not report the depth of its cursor stack.
 */
#include "ui/theme/CursorStack.h"

#include <QCursor>
#include <QGuiApplication>

namespace tarnwell {

namespace {

// QGuiApplication keeps the stack but does not tell its depth.
int stackDepth = 0;

} // namespace

void CursorStack::push(int shape) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::CursorShape(shape)));
    ++stackDepth;
    emit changed();
}

void CursorStack::pop() {
    // The count guards restoreOverrideCursor, so a pop beyond the pushes changes nothing and emits
    // nothing.
    if (stackDepth == 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    --stackDepth;
    emit changed();
}

int CursorStack::depth() const {
    return stackDepth;
}

int CursorStack::currentShape() const {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : -1;
}

} // namespace tarnwell

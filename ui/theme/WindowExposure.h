#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tarnwell {

// Whether a window is exposed: shown, and not wholly out of the user's sight as far as the windowing system tells
// (minimised, on another workspace, or covered where the system reports that). QWindow has no signal for it; the
// expose events that the window receives carry every change. Main thread.
class WindowExposure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // False without a window.
    Q_PROPERTY(bool isExposed READ isExposed NOTIFY isExposedChanged)

public:
    using QObject::QObject;

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    bool isExposed() const { return isExposed_; }

signals:
    void windowChanged();
    void isExposedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QWindow> window_;
    bool isExposed_ = false;
};

} // namespace tarnwell

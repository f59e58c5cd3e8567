#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace tarnwell::testing {

// A point where a fake's asynchronous work waits until the test opens it, so a test can act while that work is
// under way. Once open it stays open.
class Gate final : public QObject {
    Q_OBJECT

public:
    bool isOpen() const { return isOpen_; }

    QCoro::Task<void> passed() {
        if (isOpen_)
            co_return;
        auto opening = qCoro(this, &Gate::opened);
        co_await opening;
    }
    void open() {
        isOpen_ = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool isOpen_ = false;
};

} // namespace tarnwell::testing

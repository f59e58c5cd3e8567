#pragma once

#include <QStringList>
#include <QtGlobal>

namespace tarnwell::testing {

// The warnings logged while the object lives, kept (and still printed) so a test can count them.
class RecordedWarnings {
public:
    RecordedWarnings() {
        current_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg)
                current_->warnings.append(text);
            current_->previous_(type, context, text);
        });
    }
    ~RecordedWarnings() { qInstallMessageHandler(previous_); }
    RecordedWarnings(const RecordedWarnings&) = delete;
    RecordedWarnings& operator=(const RecordedWarnings&) = delete;

    QStringList warnings;

private:
    static inline RecordedWarnings* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

} // namespace tarnwell::testing

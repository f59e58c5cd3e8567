#pragma once

#include "tests/e2e/AccessibleTree.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

namespace tarnwell::testing {

// The accessibility bus as a screen reader meets it: registered for every kind of event, so that the programs of the
// session send them all (a toolkit sends only the kinds some client has registered for), each event recorded with
// what its source object answers when asked at once, as a screen reader asks. Beside it dbus-monitor keeps every
// message that crosses the bus, replies included. Make it before the program under test. Test thread only.
class AccessibilityEventLog : public QObject {
    Q_OBJECT

public:
    // One event and what its source answered.
    struct Event {
        QString interface; // org.a11y.atspi.Event.Object, .Focus, .Window
        QString member;    // StateChanged, TextChanged, Focus, ...
        QString kind;      // the event's detail string: "focused", "insert", "delete", ...
        int detail1 = 0;
        // The event's data, where it is a string (the text inserted or deleted, a window's title).
        QString data;
        AccessibleTree::Item source;
        unsigned role = 0;
        QString text;
        // -1: the source is in no parent's list of children.
        int indexInParent = -1;
    };

    explicit AccessibilityEventLog(AccessibleTree& tree);
    ~AccessibilityEventLog() override;

    // What went wrong setting up the log; empty when it records.
    const QString& error() const { return error_; }

    // Every event so far, oldest first; the events from `mark` (an earlier size()) on.
    const QList<Event>& events() const { return events_; }
    qsizetype size() const { return events_.size(); }
    QList<Event> since(qsizetype mark) const { return events_.mid(mark); }
    // Every message that crossed the bus so far, as dbus-monitor printed it.
    QByteArray busCapture() const;

private slots:
    void record(const QDBusMessage& message);

private:
    QString registerForEveryEvent();

    AccessibleTree& tree_;
    QDBusConnection connection_;
    QTemporaryDir scratch_;
    QProcess monitor_;
    QList<Event> events_;
    QString error_;
};

} // namespace tarnwell::testing

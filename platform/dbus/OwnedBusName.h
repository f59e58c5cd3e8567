#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusError;
class QDBusMessage;

namespace tarnwell {

// A well-known name on a bus, ours while this object lives, where a desktop's own component finds the program. The
// name is asked for without waiting: the bus daemon handles a client's messages in order, so whatever the program
// sends after it is routed once the name is ours. While another program holds the name we wait in its queue, and a
// warning says that `whoseReports` (e.g. "KWin's reports of the active window") reach that program meanwhile.
class OwnedBusName final : public QObject {
    Q_OBJECT

public:
    OwnedBusName(QDBusConnection bus, QString name, QString whoseReports, QObject* parent = nullptr);
    ~OwnedBusName() override;
    OwnedBusName(const OwnedBusName&) = delete;
    OwnedBusName& operator=(const OwnedBusName&) = delete;

private slots:
    void answered(const QDBusMessage& reply);
    void refused(const QDBusError& error);

private:
    QDBusConnection bus_;
    const QString name_;
    const QString whoseReports_;
};

} // namespace tarnwell

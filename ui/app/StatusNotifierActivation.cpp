#include "ui/app/StatusNotifierActivation.h"

#include <QDBusMessage>
#include <QStringList>

// Qt D-Bus's message spy: exported by the library (KDE's kded uses it to start modules on demand) but declared in
// no installed header.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace tarnwell {

namespace {

StatusNotifierActivation* recorder = nullptr;

} // namespace

StatusNotifierActivation::StatusNotifierActivation() {
    static const bool spyAdded = [] {
        qDBusAddSpyHook(&StatusNotifierActivation::spy);
        return true;
    }();
    Q_UNUSED(spyAdded);
    recorder = this;
}

StatusNotifierActivation::~StatusNotifierActivation() {
    if (recorder == this)
        recorder = nullptr;
}

void StatusNotifierActivation::spy(const QDBusMessage& message) {
    static const QStringList activations = {QStringLiteral("Activate"), QStringLiteral("SecondaryActivate"),
                                            QStringLiteral("ContextMenu")};
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.interface() != QLatin1String("org.kde.StatusNotifierItem") ||
        !activations.contains(message.member()) || message.arguments().size() != 2 || !recorder)
        return;
    recorder->lastPoint_ = QPoint(message.arguments().at(0).toInt(), message.arguments().at(1).toInt());
}

} // namespace tarnwell

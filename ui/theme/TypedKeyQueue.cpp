#include "ui/theme/TypedKeyQueue.h"

#include "ui/theme/TextInputAccessible.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace tarnwell {

namespace {

// Posted behind whatever the bridge posts as it takes its answer.
const QEvent::Type bridgeAnswered = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt 6.4's bridge object that holds the keys; its answers arrive as queued calls of its slots.
constexpr char keyHolderClass[] = "QSpiApplicationAdaptor";

bool isKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

// The keys that screen readers take as their modifier: orca's desktop layout has Insert (also the keypad's, which
// Qt reports as Insert), its laptop layout Caps Lock.
bool isScreenReaderModifier(const QKeyEvent& key) {
    return key.key() == Qt::Key_Insert || key.key() == Qt::Key_CapsLock;
}

} // namespace

TypedKeyQueue::TypedKeyQueue(Delivery deliver) : deliver_(std::move(deliver)) {}

TypedKeyQueue::~TypedKeyQueue() = default;

bool TypedKeyQueue::take(QObject* receiver, QEvent* event) {
    if (!isKey(event) || !event->spontaneous())
        return false;
    // A copy that keeps the original's mark of coming from the window system, which the bridge looks for.
    waiting_.push_back({receiver, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event)->clone())});
    deliverInTurn();
    return true;
}

bool TypedKeyQueue::isAnswerToHeldKey(QObject* receiver, const QEvent* event) const {
    return bridgeHoldsKey_ && event->type() == QEvent::MetaCall && receiver &&
           qstrcmp(receiver->metaObject()->className(), keyHolderClass) == 0;
}

void TypedKeyQueue::answered() {
    QCoreApplication::postEvent(this, new QEvent(bridgeAnswered));
}

bool TypedKeyQueue::event(QEvent* event) {
    if (event->type() != bridgeAnswered)
        return QObject::event(event);
    bridgeHoldsKey_ = false;
    deliverInTurn();
    return true;
}

bool TypedKeyQueue::eventFilter(QObject*, QEvent* event) {
    if (event == sending_)
        sendingArrived_ = true;
    return false;
}

void TypedKeyQueue::deliverInTurn() {
    // A key typed while an earlier one is being handled (its handling runs a nested event loop) waits until that
    // returns: its turn comes after it. This program opens no such loop from a key.
    if (sending_)
        return;
    while (!bridgeHoldsKey_ && !waiting_.empty()) {
        Key key = std::move(waiting_.front());
        waiting_.pop_front();
        if (!key.receiver)
            continue;
        followScreenReaderModifier(*key.event);
        sending_ = key.event.get();
        if (staysOffTheBus(*key.event)) {
            const QKeyEvent& typed = *key.event;
            QKeyEvent copy(typed.type(), typed.key(), typed.modifiers(), typed.nativeScanCode(),
                           typed.nativeVirtualKey(), typed.nativeModifiers(), typed.text(), typed.isAutoRepeat(),
                           typed.count(), typed.device());
            deliver_(key.receiver, &copy);
            sending_ = nullptr;
            continue;
        }
        // The bridge, when active, takes the key before any filter of the receiver sees it.
        sendingArrived_ = false;
        key.receiver->installEventFilter(this);
        deliver_(key.receiver, key.event.get());
        if (key.receiver)
            key.receiver->removeEventFilter(this);
        sending_ = nullptr;
        bridgeHoldsKey_ = !sendingArrived_;
    }
}

bool TypedKeyQueue::staysOffTheBus(const QKeyEvent& key) const {
    if (screenReaderModifierHeld_ || !TextInputAccessible::isMaskedInput(QGuiApplication::focusObject()))
        return false;
    const QString text = key.text();
    return std::any_of(text.begin(), text.end(), [](QChar character) { return character.isPrint(); });
}

void TypedKeyQueue::followScreenReaderModifier(const QKeyEvent& key) {
    if (!isScreenReaderModifier(key))
        return;
    if (key.type() == QEvent::KeyPress)
        screenReaderModifierHeld_ = true;
    else if (!key.isAutoRepeat())
        screenReaderModifierHeld_ = false;
}

} // namespace tarnwell

#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;

namespace tarnwell {

// The keys the user types, handed to their windows in the order typed, one at a time, each by the way the focus at
// its turn asks for; only the application object (MaskedKeysApplication) feeds it. Main thread.
//
// Qt's accessibility bridge, while active, holds each key from the window system until the screen readers' key
// listeners have answered whether they consumed it (a screen reader's own commands), and hands it to its window only
// when they have not. A key typed into a masked input (a password field) must not reach those listeners: only its
// window gets it. Which key is which depends on the focus when the key's turn comes, after every key typed before it
// has been handled (a Tab moves the focus into the password field): so a key waits here while an earlier one is
// held by the bridge. In a masked input, the keys that write no text (arrows, Return, the keypad's commands) and
// those typed while the screen reader's modifier is held (Insert, Caps Lock) go to the screen reader as in any other
// field; only the characters typed into the field go past it, as copies the program makes, which the bridge lets
// pass (it takes only the window system's keys).
class TypedKeyQueue : public QObject {
    Q_OBJECT

public:
    // Hands an event to its receiver as the application object does without this queue.
    using Delivery = std::function<bool(QObject* receiver, QEvent* event)>;

    explicit TypedKeyQueue(Delivery deliver);
    ~TypedKeyQueue() override;

    // Takes a key from the window system, which the queue delivers at its turn: true when the event was one.
    bool take(QObject* receiver, QEvent* event);
    // Whether the event is the bridge's answer about the key it holds; once the event is delivered, answered() is due.
    bool isAnswerToHeldKey(QObject* receiver, const QEvent* event) const;
    // The bridge has answered: the held key, unless a listener consumed it, is on its way to its window, before
    // anything posted from now on, so the next key's turn comes after it.
    void answered();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> event;
    };

    void deliverInTurn();
    // Whether the key is a character typed into a masked input, which no key listener may have.
    bool staysOffTheBus(const QKeyEvent& key) const;
    void followScreenReaderModifier(const QKeyEvent& key);

    Delivery deliver_;
    std::deque<Key> waiting_;
    // The key being handed to its receiver, to see whether it got there or the bridge kept it; none between keys.
    const QEvent* sending_ = nullptr;
    bool sendingArrived_ = false;
    bool bridgeHoldsKey_ = false;
    bool screenReaderModifierHeld_ = false;
};

} // namespace tarnwell

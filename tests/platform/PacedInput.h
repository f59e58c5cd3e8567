#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace tarnwell::testing {

// Input a user's devices would make, sent through the XTEST extension from a thread of its own, one step at a time,
// so that a listener on the same display hears it arrive as a user's input arrives rather than in one burst. The
// server makes raw events of it like those of a real device (a pointer warp, as `xdotool mousemove` does, makes
// none). A step is one pointer motion (alternately one pixel right and back, around the middle of the screen) or one
// keystroke (a letter's press and release). Steps follow each other every `interval`, counted from the start so
// that a late step does not delay the rest; with an interval of zero each step follows as soon as the server has
// handled the one before. The thread is joined when the object goes.
class PacedInput {
public:
    enum class Kind { pointerMotion, typing };

    PacedInput(Kind kind, long steps, std::chrono::microseconds interval);
    PacedInput(const PacedInput&) = delete;
    PacedInput& operator=(const PacedInput&) = delete;
    ~PacedInput();

    // Starts sending; `finished` is called on the sending thread after the last step, or at once when there is no
    // display or no XTEST (then nothing is sent).
    void start(std::function<void()> finished);
    // The steps the server has been sent so far.
    long sentSteps() const { return sent_; }

private:
    void send(std::function<void()> finished);

    const Kind kind_;
    const long steps_;
    const std::chrono::microseconds interval_;
    std::atomic<long> sent_ = 0;
    std::optional<std::thread> thread_;
};

// How often the calling thread went to sleep while the input was sent, running its Qt event loop meanwhile: the
// wake-ups that the input cost this thread (its own timers and sockets aside). None when no step could be sent.
std::optional<long> wakeUpsOfThisThreadWhile(PacedInput& input);

// Whether the wake-ups are few for the steps sent: a listener that wakes for every event wakes once a step, while
// one that stops listening after the first wakes a handful of times. A loaded machine adds a few dozen wake-ups of
// its own (the scheduler, the server's batching), so the bound is a twentieth of the steps, far from both.
inline bool fewWakeUpsFor(long steps, long wakeUps) { return wakeUps * 20 <= steps; }

} // namespace tarnwell::testing

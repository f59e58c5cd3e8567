// The unlisted-time reporter's state file. UnlistedTimeReporterState::decode either refuses it with DecodingError or
// yields a state that encodes to a file decoding to the same state. Then a reporter starts from the file and sends
// one report, which the service refuses for an unexpected reason: the reporter must count that failure without
// overflowing whatever count the file held, drop the report once the limit is reached, and leave a file that reads
// back as its state.

#include "fuzz/FuzzSupport.h"
#include "sync/DecodingError.h"
#include "sync/privacy/PrivacySettings.h"
#include "sync/unlisted/UnlistedTimeReporter.h"
#include "tracking/configuration/UserDefaults.h"

#include <QFile>

#include <algorithm>
#include <iterator>

using namespace tarnwell;

namespace {

using State = UnlistedTimeReporterState;

// The reporter's limit of unexpected refusals, after which a report is dropped.
constexpr int failureLimit = 10;

class EmptyListStore final : public ApprovedListStoreProtocol {
public:
    const std::optional<ApprovedList>& current() const override { return list_; }
    QCoro::Task<void> refreshIfNeeded() override { co_return; }

private:
    std::optional<ApprovedList> list_ = ApprovedList{};
};

// Every request is answered at once with a status the reporter counts as an unexpected refusal.
class RefusingSession final : public URLSessionProtocol {
public:
    int requests = 0;

    QCoro::Task<URLSessionResult> upload(URLRequest, QByteArray, std::shared_ptr<CrossHostRedirectGuard>) override {
        ++requests;
        co_return refusal();
    }
    std::unique_ptr<URLSessionTaskProtocol> uploadTask(URLRequest, QByteArray, std::shared_ptr<CrossHostRedirectGuard>,
                                                       CompletionHandler) override {
        return nullptr;
    }
    QCoro::Task<URLSessionResult> data(URLRequest, std::shared_ptr<CrossHostRedirectGuard>) override {
        ++requests;
        co_return refusal();
    }
    // Nothing is ever under way: every request is answered at once.
    void cancelAllTasks() override {}

private:
    static URLSessionResult refusal() {
        URLSessionResult result;
        result.response = URLResponse{QUrl(QStringLiteral("http://127.0.0.1/")), 418};
        return result;
    }
};

// The newest timer only fires, and only when the target says so.
class HandTimers final : public TimerProviderProtocol {
public:
    struct Armed {
        std::function<void()> action;
        bool valid = true;
    };

    std::unique_ptr<TimerProtocol> scheduledTimer(double, bool, std::function<void()> action) override {
        latest_ = std::make_shared<Armed>(Armed{std::move(action)});
        return std::make_unique<Timer>(latest_);
    }

    bool armed() const { return latest_ && latest_->valid; }

    void fire() {
        if (!armed())
            return;
        latest_->valid = false;
        const auto action = latest_->action;
        action();
    }

private:
    class Timer final : public TimerProtocol {
    public:
        explicit Timer(std::shared_ptr<Armed> armed) : armed_(std::move(armed)) {}
        ~Timer() override { invalidate(); }
        void invalidate() override { armed_->valid = false; }
        bool isValid() const override { return armed_->valid; }

    private:
        std::shared_ptr<Armed> armed_;
    };

    std::shared_ptr<Armed> latest_;
};

struct Fixture {
    QString statePath = fuzz::scratchDirectory() + QStringLiteral("/unlisted-time.json");
    UserDefaults defaults{fuzz::scratchDirectory() + QStringLiteral("/settings.ini")};
    std::shared_ptr<EmptyListStore> listStore = std::make_shared<EmptyListStore>();
    HandTimers timers;
    QDateTime now;

    Fixture() { defaults.setBool(QLatin1String(privacyKeys::shareUnlistedTime), true); }
};

Fixture& fixture() {
    fuzz::ensureApplication();
    static Fixture instance;
    return instance;
}

std::vector<UnlistedReport> sameName(const std::vector<UnlistedReport>& pending, const UnlistedReport& report) {
    std::vector<UnlistedReport> reports;
    std::ranges::copy_if(pending, std::back_inserter(reports), [&](const auto& r) { return r.isForSameName(report); });
    return reports;
}

std::optional<State> fileState(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return State::decode(file.readAll());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    std::optional<State> decoded;
    try {
        decoded = State::decode(bytes);
    } catch (const DecodingError&) {
    }
    if (decoded) {
        std::optional<State> again;
        try {
            again = State::decode(decoded->encode());
        } catch (const DecodingError&) {
            FUZZ_FAIL("a state we wrote could not be read back");
        }
        FUZZ_CHECK(*again == *decoded);
    }

    {
        QFile file(f.statePath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    f.now = QDateTime::fromString(QStringLiteral("2024-06-01T12:00:00Z"), Qt::ISODate);
    const auto session = std::make_shared<RefusingSession>();
    UnlistedTimeReporter* running = nullptr;
    // The reports of the chosen name when it was chosen; a file may hold the same name twice, and the reporter
    // changes the first of them.
    std::vector<UnlistedReport> chosen;
    const auto reporter = std::make_shared<UnlistedTimeReporter>(UnlistedTimeReporter::Dependencies{
        .approvedListStore = f.listStore,
        .filePath = f.statePath,
        .defaults = f.defaults,
        .timerProvider = f.timers,
        .now = [&f] { return f.now; },
        .randomInterval = [](double lowerBound, double) { return lowerBound; },
        .randomIndex =
            [&](int count) {
                const int index = int(size % std::size_t(count));
                chosen = sameName(running->state().pending, running->state().pending[std::size_t(index)]);
                return index;
            },
        .period = 86400,
        .sendGap = {600, 3600},
        .unlistedTotalsURL = QUrl(QStringLiteral("http://127.0.0.1/api/v1/unlisted_totals")),
        .makeURLSession = [session] { return session; }});
    running = reporter.get();

    reporter->start();
    if (!decoded)
        FUZZ_CHECK(reporter->state() == State{});
    if (!reporter->state().pending.empty()) {
        FUZZ_CHECK(f.timers.armed() && reporter->state().nextSendAt);
        f.now = *reporter->state().nextSendAt;
        f.timers.fire();
        QCoreApplication::sendPostedEvents();
        FUZZ_CHECK(!reporter->isSending());
    }

    if (!chosen.empty()) {
        FUZZ_CHECK(session->requests == 1);
        const std::vector<UnlistedReport> after = sameName(reporter->state().pending, chosen.front());
        if (chosen.front().failures >= failureLimit - 1) {
            FUZZ_CHECK(std::equal(chosen.begin() + 1, chosen.end(), after.begin(), after.end()));
        } else {
            UnlistedReport counted = chosen.front();
            ++counted.failures;
            FUZZ_CHECK(!after.empty() && after.front() == counted);
            FUZZ_CHECK(std::equal(chosen.begin() + 1, chosen.end(), after.begin() + 1, after.end()));
        }
        FUZZ_CHECK(fileState(f.statePath) == reporter->state());
    }
    reporter->stop();
    return 0;
}

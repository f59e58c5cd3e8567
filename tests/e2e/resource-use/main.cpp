#include "sync/ApplicationSupportFile.h"
#include "tests/e2e/AccessibleTree.h"
#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/InstalledApplication.h"
#include "tests/e2e/JsonMember.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/X11Desktop.h"
#include "tests/e2e/resource-use/ProcessCounters.h"
#include "tests/e2e/resource-use/ProcessUsage.h"
#include "tests/platform/PacedInput.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/LargeCategoryList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <set>

using namespace tarnwell::testing;

namespace {

constexpr char uploadPath[] = "/api/v1/user_activities";
constexpr char categoryListPath[] = "/api/v1/approved_list";
// The entity tag the service sends with the large category list.
constexpr char largeListEntityTag[] = "\"large-list-1\"";
constexpr double mebibyte = 1024.0 * 1024.0;
// The resident size the program may hold with its window closed, in MiB.
constexpr double residentBoundMebibytes = 60;
// The share of the wall time the program may spend on the processor at rest, and while the user works.
constexpr double idleCpuBoundPercent = 0.1;
// How many more wake-ups a second the program may have while the user works than at rest.
constexpr double workingWakeUpsAboveRest = 2;
// How far the resident size may move once the retained sessions are at their cap, in MiB: what the allocator's page
// handling gives and takes, not a growth with the sessions.
constexpr double outageGrowthBoundMebibytes = 2;
// The retained-session cap of the uploads.
constexpr int retainedSessionCap = 2000;
// How far the open window's figures may be above the closed window's at rest while another program's window has the
// focus: a fraction of the resting figures.
constexpr double unwatchedWindowAboveRest = 0.2;
// What the open window may cost while it has the focus and the status pill's dot breathes: processor share and
// wake-ups a second above the resting rate.
constexpr double watchedWindowCpuBoundPercent = 2;
constexpr double watchedWindowWakeUpsAboveRest = 60;
// The short run's bounds on the open window: a slow, loaded machine meets them, while a window drawn at every refresh
// of the screen (60 frames a second, several wake-ups each) does not.
constexpr double shortRunWatchedWakeUps = 200;
constexpr double shortRunUnwatchedWakeUpsAboveRest = 20;

// How long one run takes, and whether its figures are held to their bounds.
struct RunLength {
    bool smoke = false;
    int idleSeconds = 300;
    // Each kind of work: the pointer at two speeds, and typing.
    int workingSeconds = 60;
    int outageSwitches = 3000;
    // The window open, with the focus and then without it: the latter as long as the rest it is held to.
    int watchedWindowSeconds = 60;
    int unwatchedWindowSeconds = 300;
};

// What the user does while the program is measured at work: input of one kind at a steady rate.
struct Work {
    const char* what;
    PacedInput::Kind kind;
    // Steps a second; a keystroke is two raw events (press and release).
    int stepsPerSecond;
};

const Work workKinds[] = {
    {"moving the pointer, 100 events/s", PacedInput::Kind::pointerMotion, 100},
    // A gaming mouse's report rate.
    {"moving the pointer, 1000 events/s", PacedInput::Kind::pointerMotion, 1000},
    {"typing, 10 keys/s", PacedInput::Kind::typing, 10},
};

// The program's wake-ups and processor time over a stretch of wall time.
struct PeriodUse {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    qint64 wakeUps = 0;

    double cpuPercent() const { return 100.0 * cpuSeconds / wallSeconds; }
    double wakeUpsPerSecond() const { return double(wakeUps) / wallSeconds; }
};

// One line of the report: what was measured, its value and its bound, and whether the bound is met.
struct Figure {
    QString what;
    QString measured;
    QString bound;
    bool met = true;
    // Whether a short run holds the figure to its bound too (a loose one, made for it).
    bool heldInShortRun = false;
};

QString mebibytes(qint64 bytes) {
    return QString::number(double(bytes) / mebibyte, 'f', 1) + QStringLiteral(" MiB");
}

// The resident size, with the process's own part of it.
QString resident(const ProcessUsage& usage) {
    return mebibytes(usage.residentBytes) + QStringLiteral(" (own ") + mebibytes(usage.anonymousBytes) + ')';
}

QString percent(double value) {
    return QString::number(value, 'f', 3) + QStringLiteral(" %");
}

// The wake-ups of a period, with their rate.
QString wakeUps(const PeriodUse& use) {
    return QStringLiteral("%1 (%2/s)").arg(use.wakeUps).arg(use.wakeUpsPerSecond(), 0, 'f', 2);
}

QString seconds(qint64 milliseconds) {
    return QString::number(double(milliseconds) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

// A dropped-sessions report the crash reporting intake received: how many sessions it names, and whether it is the
// outage's final tally.
struct DropReport {
    qint64 droppedCount = 0;
    bool isFinalTally = false;
};

std::optional<DropReport> dropReportIn(const std::string& envelope) {
    static const QRegularExpression count(QStringLiteral(R"("Dropped App Sessions"\s*:\s*(\d+))"));
    static const QRegularExpression finalTally(QStringLiteral(R"("Final Tally"\s*:\s*(true|false))"));
    const QString text = QString::fromStdString(envelope);
    const QRegularExpressionMatch countMatch = count.match(text);
    const QRegularExpressionMatch finalMatch = finalTally.match(text);
    if (!countMatch.hasMatch() || !finalMatch.hasMatch())
        return std::nullopt;
    return DropReport{countMatch.captured(1).toLongLong(), finalMatch.captured(1) == QLatin1String("true")};
}

// The measurement: the built program, installed into private prefixes, on this display with a tray host, signed in
// to tools/fake-service through its window once; then started again for each measurement.
class ResourceUse {
public:
    explicit ResourceUse(RunLength length) : length_(length) { runTime_.start(); }

    // 0 when every step worked and (in a full run) every bound is met.
    int run();

private:
    bool setUp();
    // The first start, with nothing cached: the user signs in, the service sends the large category list, which the
    // program keeps on disk for the next start.
    bool firstStartAndSignIn();
    // A start with the cached list, at rest with the window never opened, after opening and closing it ten times,
    // and then for the idle period with no input. The program goes on running.
    bool restingProgram();
    // The same program while the user works: each kind of input for its period, held to the resting figures.
    bool workingProgram();
    // Counts the program's wake-ups and processor time while `during` runs the event loop.
    std::optional<PeriodUse> measure(const std::function<bool()>& during);
    // A day of application switches while the service answers every upload with 503, then its return.
    bool outageDay();
    // The program where the desktop has no tray, whose window opens at launch and stays open: with the focus, while
    // the status pill's dot breathes, and while another program has the focus, which must cost what the closed
    // window costs at rest.
    bool openWindow();

    std::unique_ptr<InstalledApplication> install(nlohmann::json values) const;
    // Starts the program and waits for its tray icon: the start-up time, none when it did not come.
    std::optional<qint64> startAndWaitForIcon(const InstalledApplication& installed,
                                              InstalledApplication::Accessibility accessibility);
    bool quitApplication();
    // The category list has not changed since the first start: the next start keeps the cached one all day.
    void answerListUnchanged();
    bool toggleWindowByIcon(bool shown);
    std::optional<ProcessUsage> usage() const { return ProcessUsage::read(application_.processId()); }
    qsizetype uploadCount();
    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    bool fail(const QString& why);
    // Says what the run is doing, for the minutes it takes.
    void progress(const char* step) const;

    const RunLength length_;
    std::unique_ptr<FakeServiceProcess> service_;
    X11Desktop desktop_;
    std::unique_ptr<AccessibleTree> accessibility_;
    QProcess trayer_;
    QProcess application_;
    // Windows of other programs to switch between; the first one is where the focus rests.
    std::vector<std::unique_ptr<X11WindowProcess>> windows_;
    // The program's use over the period at rest, which the working figures are held to.
    PeriodUse rest_;
    std::vector<Figure> figures_;
    std::vector<QString> failures_;
    QElapsedTimer runTime_;
};

int ResourceUse::run() {
    if (setUp() && firstStartAndSignIn() && restingProgram() && workingProgram() && outageDay())
        openWindow();
    quitApplication();
    stop(trayer_);

    const auto held = [this](const Figure& figure) { return figure.met || (length_.smoke && !figure.heldInShortRun); };
    std::printf("\n%-58s %-26s %s\n", "figure", "measured", "bound");
    for (const Figure& figure : figures_)
        std::printf("%-58s %-26s %s%s\n", qPrintable(figure.what), qPrintable(figure.measured),
                    qPrintable(figure.bound), held(figure) ? "" : "  NOT MET");
    for (const QString& failure : failures_)
        std::printf("FAILED: %s\n", qPrintable(failure));
    const bool boundsMet = std::ranges::all_of(figures_, held);
    if (length_.smoke)
        std::printf("(a short run: only the open window's figures are held, to loose bounds)\n");
    return failures_.empty() && boundsMet ? 0 : 1;
}

void ResourceUse::progress(const char* step) const {
    std::printf("%6.1f s  %s\n", double(runTime_.elapsed()) / 1000.0, step);
    std::fflush(stdout);
}

bool ResourceUse::fail(const QString& why) {
    failures_.push_back(why);
    return false;
}

bool ResourceUse::setUp() {
    if (!desktop_.isOpen())
        return fail(QStringLiteral("no X display: run under tests/platform/with-xvfb.sh"));
    // Made before the program starts, so that the accessibility bus is there when Qt looks for it.
    accessibility_ = std::make_unique<AccessibleTree>();
    if (!accessibility_->isConnected())
        return fail(QStringLiteral("the session has no accessibility bus (at-spi2-core)"));
    if (!X11TestWindow::windowManagerIsRunning())
        return fail(QStringLiteral("no window manager: run under tests/platform/with-xvfb.sh"));
    service_ = std::make_unique<FakeServiceProcess>();
    if (!service_->isRunning())
        return fail(QStringLiteral("the fake service did not start"));

    for (const auto& [instance, windowClass] : {std::pair("xeditor", "XEditor"), std::pair("spotify", "Spotify"),
                                                std::pair("xviewer", "XViewer"), std::pair("xmail", "XMail")}) {
        windows_.push_back(std::make_unique<X11WindowProcess>(instance, windowClass));
        if (windows_.back()->id() == XCB_WINDOW_NONE)
            return fail(QStringLiteral("a window of another program did not appear"));
    }
    startTiedToTest(trayer_, QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    if (!QTest::qWaitFor([this] { return desktop_.hasSystemTray(); }, patience))
        return fail(QStringLiteral("trayer did not take the system tray"));
    return true;
}

std::unique_ptr<InstalledApplication> ResourceUse::install(nlohmann::json values) const {
    values["ROOT_URL"] = service_->url().toString().toStdString();
    // Errors go to the service's crash reporting intake, as a release build sends them to the real one.
    values["ENVIRONMENT"] = "Production";
    values["SENTRY_DSN"] = QStringLiteral("http://resource@127.0.0.1:%1/7").arg(service_->url().port()).toStdString();
    if (length_.smoke)
        values["SECONDS_BETWEEN_API_SENDS"] = "2";
    return std::make_unique<InstalledApplication>(values);
}

std::optional<qint64> ResourceUse::startAndWaitForIcon(const InstalledApplication& installed,
                                                       InstalledApplication::Accessibility accessibility) {
    QElapsedTimer clock;
    clock.start();
    installed.start(application_, accessibility);
    if (!QTest::qWaitFor([this] { return desktop_.embeddedIcon(trayer_.processId()).has_value(); }, patience))
        return std::nullopt;
    return clock.elapsed();
}

bool ResourceUse::quitApplication() {
    if (application_.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(application_.processId()), SIGTERM);
    if (application_.waitForFinished(patience) && application_.exitCode() == 0)
        return true;
    stop(application_);
    return fail(QStringLiteral("the program did not end normally after SIGTERM"));
}

// Clicks the tray icon, or turns to another program, and waits until the window is shown or gone.
bool ResourceUse::toggleWindowByIcon(bool shown) {
    const qint64 pid = application_.processId();
    if (shown) {
        // A click on the icon right after the window went is taken as the click that took its focus away.
        QTest::qWait(500);
        const std::optional<QRect> icon = desktop_.embeddedIcon(trayer_.processId());
        if (!icon || !DesktopUser::click(icon->center()))
            return false;
    } else if (!DesktopUser::activate(windows_.front()->id())) {
        return false;
    }
    return QTest::qWaitFor([&] { return desktop_.listedWindows(pid).isEmpty() != shown; }, patience);
}

void ResourceUse::answerListUnchanged() {
    service_->scriptReply({{"path", categoryListPath},
                           {"status", 304},
                           {"headers", {{"ETag", largeListEntityTag}}}});
}

qsizetype ResourceUse::uploadCount() {
    const nlohmann::json requests = service_->requests();
    return std::ranges::count_if(requests, [](const nlohmann::json& request) {
        return request["path"] == uploadPath && request["method"] == "POST";
    });
}

bool ResourceUse::firstStartAndSignIn() {
    const auto installed = install({});
    if (!installed->error().isEmpty())
        return fail(installed->error());
    // The category list fetched after signing in is as large as the service may send.
    const std::string largeList = largeCategoryListJson();
    service_->scriptReply({{"path", categoryListPath},
                           {"status", 200},
                           {"body", largeList},
                           {"headers", {{"ETag", largeListEntityTag}}}});

    progress("first start, nothing cached");
    const std::optional<qint64> startUp = startAndWaitForIcon(*installed, InstalledApplication::Accessibility::published);
    if (!startUp)
        return fail(QStringLiteral("the tray icon did not appear"));
    add({QStringLiteral("start-up to the tray icon, nothing cached"), seconds(*startUp), QStringLiteral("-")});

    if (!toggleWindowByIcon(true))
        return fail(QStringLiteral("the window did not open at a click on the icon"));
    progress("signing in");
    DesktopUser user(*accessibility_);
    if (const QString failure = user.signIn(QString::fromLatin1(FakeServiceProcess::demoEmail),
                                            QString::fromLatin1(FakeServiceProcess::demoPassword));
        !failure.isEmpty())
        return fail(failure);
    // The account card speaks the signed-in address.
    if (!user.waitForItemNamed(QString::fromLatin1(FakeServiceProcess::demoEmail)))
        return fail(QStringLiteral("the main page did not appear after signing in"));
    progress("waiting for the first upload");
    // The list is fetched when tracking starts; the first upload comes after it, with the names it lists.
    if (!QTest::qWaitFor([this] { return uploadCount() > 0; }, 2 * patience))
        return fail(QStringLiteral("no upload after signing in"));
    // The list is kept on disk once decoded, which may take longer than the upload; the next start reads it there.
    const QFileInfo cache(tarnwell::applicationSupportFile(QStringLiteral("approved-list.json")));
    const auto cached = [&] { return QFileInfo(cache.filePath()).size() > qint64(largeList.size()); };
    if (!QTest::qWaitFor(cached, 2 * patience))
        return fail(QStringLiteral("the category list was not kept on disk"));
    return quitApplication();
}

bool ResourceUse::restingProgram() {
    const auto installed = install({});
    if (!installed->error().isEmpty())
        return fail(installed->error());
    // The focus rests on a program that is no browser, so nothing polls a browser.
    if (!DesktopUser::activate(windows_.front()->id()))
        return fail(QStringLiteral("cannot focus the other program"));

    answerListUnchanged();
    const qsizetype uploadsBefore = uploadCount();
    progress("start with the cached list");
    const std::optional<qint64> startUp = startAndWaitForIcon(*installed, InstalledApplication::Accessibility::off);
    if (!startUp)
        return fail(QStringLiteral("the tray icon did not appear"));
    add({QStringLiteral("start-up to the tray icon, cached 100,000-entry list"), seconds(*startUp),
         QStringLiteral("-")});

    // At rest once the first upload went: the cached list is read, the summary fetched, tracking running.
    if (!QTest::qWaitFor([&] { return uploadCount() > uploadsBefore; }, 3 * patience))
        return fail(QStringLiteral("the program signed in before made no upload"));
    QTest::qWait(1000);
    const std::optional<ProcessUsage> neverOpened = usage();
    if (!neverOpened)
        return fail(QStringLiteral("the program ended"));
    const bool neverOpenedMet = double(neverOpened->residentBytes) / mebibyte <= residentBoundMebibytes;
    add({QStringLiteral("resident, window never opened"), resident(*neverOpened),
         QStringLiteral("<= %1 MiB").arg(residentBoundMebibytes), neverOpenedMet});

    progress("opening and closing the window ten times");
    for (int time = 0; time < 10; ++time)
        if (!toggleWindowByIcon(true) || !toggleWindowByIcon(false))
            return fail(QStringLiteral("the window did not open or close at the %1th time").arg(time + 1));
    QTest::qWait(1000);
    const std::optional<ProcessUsage> afterWindow = usage();
    if (!afterWindow)
        return fail(QStringLiteral("the program ended"));
    add({QStringLiteral("resident, window opened and closed ten times"), resident(*afterWindow),
         QStringLiteral("<= %1 MiB").arg(residentBoundMebibytes),
         double(afterWindow->residentBytes) / mebibyte <= residentBoundMebibytes});

    // No input from here on: the idle polls, the uploads and the program's own timers are all that may wake it.
    progress("at rest");
    std::optional<ProcessUsage> restStart, restEnd;
    const std::optional<PeriodUse> rest = measure([&] {
        restStart = usage();
        QTest::qWait(length_.idleSeconds * 1000);
        restEnd = usage();
        return true;
    });
    if (!rest)
        return false;
    if (!restStart || !restEnd)
        return fail(QStringLiteral("the program ended"));
    rest_ = *rest;
    add({QStringLiteral("CPU at rest, window closed, %1 s").arg(length_.idleSeconds), percent(rest->cpuPercent()),
         QStringLiteral("< %1 %").arg(idleCpuBoundPercent), rest->cpuPercent() < idleCpuBoundPercent});
    add({QStringLiteral("wake-ups at rest, every thread"), wakeUps(*rest), QStringLiteral("-")});

    const QMap<QString, qint64> threadWakeUps = restEnd->wakeUpsSince(*restStart);
    for (auto thread = threadWakeUps.begin(); thread != threadWakeUps.end(); ++thread)
        if (thread.value() > 0)
            add({QStringLiteral("  wake-ups at rest, thread \"%1\" (voluntary)").arg(thread.key()),
                 QString::number(thread.value()), QStringLiteral("-")});
    return true;
}

std::optional<PeriodUse> ResourceUse::measure(const std::function<bool()>& during) {
    const std::unique_ptr<ProcessCounters> counters = ProcessCounters::open(application_.processId());
    if (!counters) {
        fail(QStringLiteral("cannot count the program's wake-ups: perf events need root or "
                            "kernel.perf_event_paranoid <= 1"));
        return std::nullopt;
    }
    QElapsedTimer wall;
    wall.start();
    if (!during())
        return std::nullopt;
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const std::optional<qint64> wakeUps = counters->contextSwitches();
    const std::optional<double> cpuSeconds = counters->cpuSeconds();
    if (!wakeUps || !cpuSeconds || !usage()) {
        fail(QStringLiteral("the program ended"));
        return std::nullopt;
    }
    return PeriodUse{wallSeconds, *cpuSeconds, *wakeUps};
}

bool ResourceUse::workingProgram() {
    // Input sent on a thread of its own at a steady pace, while this thread's event loop runs.
    const auto send = [](PacedInput::Kind kind, int stepsPerSecond, int seconds) {
        PacedInput input(kind, long(stepsPerSecond) * seconds, std::chrono::microseconds(1'000'000 / stepsPerSecond));
        QEventLoop loop;
        input.start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        loop.exec();
        return input.sentSteps() > 0;
    };
    // The user comes back first: leaving idleness is a cost of its own, once, not of working.
    if (!send(PacedInput::Kind::pointerMotion, 100, 2))
        return fail(QStringLiteral("no input could be sent through XTEST"));
    const double wakeUpBound = rest_.wakeUpsPerSecond() + workingWakeUpsAboveRest;
    for (const Work& work : workKinds) {
        progress(work.what);
        const std::optional<PeriodUse> use =
            measure([&] { return send(work.kind, work.stepsPerSecond, length_.workingSeconds); });
        if (!use)
            return false;
        add({QStringLiteral("CPU while %1, %2 s").arg(QLatin1String(work.what)).arg(length_.workingSeconds),
             percent(use->cpuPercent()), QStringLiteral("< %1 %").arg(idleCpuBoundPercent),
             use->cpuPercent() < idleCpuBoundPercent});
        add({QStringLiteral("wake-ups while %1").arg(QLatin1String(work.what)), wakeUps(*use),
             QStringLiteral("<= %1/s (rest + %2)").arg(wakeUpBound, 0, 'f', 2).arg(workingWakeUpsAboveRest),
             use->wakeUpsPerSecond() <= wakeUpBound});
    }
    return quitApplication();
}

bool ResourceUse::outageDay() {
    const auto installed = install({
        // An upload attempt every 2 s, every switch a session of its own, and the user never taken for away.
        {"SECONDS_BETWEEN_API_SENDS", "2"},
        {"SECONDS_MIN_APP_SESSION", "0"},
        {"MIN_IDLE_TIME", "86400"},
    });
    if (!installed->error().isEmpty())
        return fail(installed->error());
    const std::size_t requestsBefore = service_->requests().size();
    service_->scriptReply({{"path", uploadPath}, {"status", 503}, {"times", 1'000'000'000}});
    progress("a day of switches while the service is away");
    if (!startAndWaitForIcon(*installed, InstalledApplication::Accessibility::off))
        return fail(QStringLiteral("the tray icon did not appear"));

    // The day: switches between the four programs, the resident size read every hundred of them.
    std::vector<std::pair<int, qint64>> residentBySwitch;
    for (int switchCount = 1; switchCount <= length_.outageSwitches; ++switchCount) {
        if (!DesktopUser::activate(windows_[std::size_t(switchCount) % windows_.size()]->id()))
            return fail(QStringLiteral("a switch between programs failed"));
        if (switchCount % 100 == 0) {
            const std::optional<ProcessUsage> now = usage();
            if (!now)
                return fail(QStringLiteral("the program ended during the outage"));
            residentBySwitch.emplace_back(switchCount, now->residentBytes);
        }
    }
    // Two more failed attempts: the cap is applied after each.
    const qsizetype attemptsAfterDay = uploadCount();
    if (!QTest::qWaitFor([&] { return uploadCount() >= attemptsAfterDay + 2; }, patience))
        return fail(QStringLiteral("no upload attempts after the day"));
    const std::optional<ProcessUsage> afterDay = usage();
    if (!afterDay)
        return fail(QStringLiteral("the program ended during the outage"));
    add({QStringLiteral("resident after a day of %1 switches (window closed)").arg(length_.outageSwitches),
         resident(*afterDay), QStringLiteral("<= %1 MiB").arg(residentBoundMebibytes),
         double(afterDay->residentBytes) / mebibyte <= residentBoundMebibytes});

    // Once the cap is reached (a few hundred switches past it, so the retained sessions have turned over) the
    // resident size stays where it is.
    const auto pastCap = std::ranges::find_if(residentBySwitch, [](const auto& reading) {
        return reading.first >= retainedSessionCap + 200;
    });
    if (pastCap != residentBySwitch.end()) {
        const qint64 highest = std::max(afterDay->residentBytes,
                                        std::ranges::max_element(pastCap, residentBySwitch.end(), {}, [](const auto& r) {
                                            return r.second;
                                        })->second);
        const double growth = double(highest - pastCap->second) / mebibyte;
        add({QStringLiteral("outage: resident growth from switch %1 to the end").arg(pastCap->first),
             QString::number(growth, 'f', 1) + QStringLiteral(" MiB"),
             QStringLiteral("<= %1 MiB").arg(outageGrowthBoundMebibytes), growth <= outageGrowthBoundMebibytes});
    }

    // The service returns: the next upload delivers every retained session.
    progress("the service returns");
    service_->withdrawScriptedReplies();
    const auto delivered = [&](const nlohmann::json& request) {
        return request["path"] == uploadPath && request["method"] == "POST" && !request.contains("scripted_status");
    };
    nlohmann::json requests;
    const auto deliveredSinceStart = [&] {
        requests = service_->requests();
        return std::any_of(requests.begin() + std::ptrdiff_t(requestsBefore), requests.end(), delivered);
    };
    if (!QTest::qWaitFor(deliveredSinceStart, patience))
        return fail(QStringLiteral("no upload went through after the outage"));

    // What the service saw during the outage, and what the first upload after it delivered.
    std::set<std::string> seen;
    std::vector<std::string> deliveredIds;
    bool deliveryFound = false;
    for (std::size_t index = requestsBefore; index < requests.size(); ++index) {
        const nlohmann::json& request = requests[index];
        if (request["path"] != uploadPath || deliveryFound)
            continue;
        const nlohmann::json body = nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false);
        for (const nlohmann::json& session : member(body, "user_activities")) {
            const std::string id = member(session, "id").is_string() ? session["id"].get<std::string>() : "";
            seen.insert(id);
            if (delivered(request))
                deliveredIds.push_back(id);
        }
        deliveryFound = delivered(request);
    }
    // The dropped-session reports of this start. The final tally is sent after the delivery that ends the outage; a
    // lost one shows in the reports' figure.
    std::vector<DropReport> reports;
    const auto hasFinalTally = [&reports] { return std::ranges::any_of(reports, &DropReport::isFinalTally); };
    const auto readReports = [&] {
        reports.clear();
        const nlohmann::json all = service_->requests();
        for (std::size_t index = requestsBefore; index < all.size(); ++index)
            if (all[index]["path"] != uploadPath)
                if (std::optional<DropReport> report = dropReportIn(all[index]["body"].get<std::string>()))
                    reports.push_back(*report);
        return hasFinalTally();
    };
    const bool dropsExpected = seen.size() > std::size_t(retainedSessionCap);
    if (!readReports() && dropsExpected && !QTest::qWaitFor(readReports, patience))
        fail(QStringLiteral("no final tally of the dropped sessions"));

    const std::set<std::string> distinctDelivered(deliveredIds.begin(), deliveredIds.end());
    const qint64 finalTally = hasFinalTally() ? std::ranges::find_if(reports, &DropReport::isFinalTally)->droppedCount : 0;
    const qsizetype firstReports = std::ranges::count_if(reports, [](const DropReport& r) { return !r.isFinalTally; });
    const qsizetype finalReports = std::ranges::count_if(reports, &DropReport::isFinalTally);
    const bool reportsRight = dropsExpected ? firstReports == 1 && finalReports == 1 : reports.empty();
    add({QStringLiteral("outage: dropped-session reports (first, final)"),
         QStringLiteral("%1, %2 (tally %3)").arg(firstReports).arg(finalReports).arg(finalTally),
         dropsExpected ? QStringLiteral("1, 1") : QStringLiteral("0, 0"), reportsRight});
    const bool exactlyOnce = distinctDelivered.size() == deliveredIds.size() &&
                             qint64(seen.size()) == qint64(deliveredIds.size()) + finalTally &&
                             deliveredIds.size() <= std::size_t(retainedSessionCap);
    add({QStringLiteral("outage: sessions seen, delivered after it, dropped"),
         QStringLiteral("%1 = %2 + %3").arg(seen.size()).arg(deliveredIds.size()).arg(finalTally),
         QStringLiteral("each delivered once"), exactlyOnce});
    if (!reportsRight || !exactlyOnce)
        fail(QStringLiteral("the outage's sessions were not delivered and reported as they must be"));
    return quitApplication();
}

bool ResourceUse::openWindow() {
    const auto installed = install({});
    if (!installed->error().isEmpty())
        return fail(installed->error());
    const auto waitSeconds = [](int seconds) {
        QTest::qWait(seconds * 1000);
        return true;
    };
    stop(trayer_);
    if (!QTest::qWaitFor([this] { return !desktop_.hasSystemTray(); }, patience))
        return fail(QStringLiteral("the tray host did not go"));
    answerListUnchanged();
    const qsizetype uploadsBefore = uploadCount();
    progress("start without a tray: the window opens at launch");
    installed->start(application_, InstalledApplication::Accessibility::off);
    const qint64 pid = application_.processId();
    QList<xcb_window_t> windows;
    if (!QTest::qWaitFor([&] { return !(windows = desktop_.listedWindows(pid)).isEmpty(); }, patience))
        return fail(QStringLiteral("the window did not open at launch without a tray"));
    if (!QTest::qWaitFor([&] { return uploadCount() > uploadsBefore; }, 3 * patience))
        return fail(QStringLiteral("the program with its window open made no upload"));

    // The pill's dot shows the connection active and breathes while the window has the focus.
    progress("window open with the focus");
    if (!DesktopUser::activate(windows.front()) ||
        !QTest::qWaitFor([&] { return desktop_.activeWindowPid() == pid; }, patience))
        return fail(QStringLiteral("the open window did not take the focus"));
    QTest::qWait(1000);
    const std::optional<PeriodUse> watched = measure([&] { return waitSeconds(length_.watchedWindowSeconds); });
    if (!watched)
        return false;

    // The user works in another program; the window stays open beside it.
    progress("window open, another program with the focus");
    if (!DesktopUser::activate(windows_.front()->id()) ||
        !QTest::qWaitFor([&] { return desktop_.activeWindowPid() != pid; }, patience))
        return fail(QStringLiteral("another program did not take the focus"));
    // The dot settles back to the still dot first, in at most a breath.
    QTest::qWait(2000);
    const std::optional<PeriodUse> unwatched = measure([&] { return waitSeconds(length_.unwatchedWindowSeconds); });
    if (!unwatched)
        return false;
    if (desktop_.listedWindows(pid).isEmpty())
        return fail(QStringLiteral("the window closed when another program took the focus"));

    // The processor share is held in a full run only; the wake-ups in a short run too, to its loose bounds.
    const double factor = 1 + unwatchedWindowAboveRest;
    const QString aboveRest = QStringLiteral("rest + %1 %").arg(100 * unwatchedWindowAboveRest);
    add({QStringLiteral("CPU, window open with the focus, %1 s").arg(length_.watchedWindowSeconds),
         percent(watched->cpuPercent()), QStringLiteral("< %1 %").arg(watchedWindowCpuBoundPercent),
         watched->cpuPercent() < watchedWindowCpuBoundPercent});
    const double watchedWakeUpBound =
        length_.smoke ? shortRunWatchedWakeUps : rest_.wakeUpsPerSecond() + watchedWindowWakeUpsAboveRest;
    add({QStringLiteral("wake-ups, window open with the focus"), wakeUps(*watched),
         length_.smoke ? QStringLiteral("<= %1/s (short run)").arg(watchedWakeUpBound)
                       : QStringLiteral("<= %1/s (rest + %2)")
                             .arg(watchedWakeUpBound, 0, 'f', 2)
                             .arg(watchedWindowWakeUpsAboveRest),
         watched->wakeUpsPerSecond() <= watchedWakeUpBound, true});
    add({QStringLiteral("CPU, window open, another program focused, %1 s").arg(length_.unwatchedWindowSeconds),
         percent(unwatched->cpuPercent()),
         QStringLiteral("<= %1 (%2)").arg(percent(factor * rest_.cpuPercent()), aboveRest),
         unwatched->cpuPercent() <= factor * rest_.cpuPercent()});
    const double unwatchedWakeUpBound = length_.smoke ? rest_.wakeUpsPerSecond() + shortRunUnwatchedWakeUpsAboveRest
                                                      : factor * rest_.wakeUpsPerSecond();
    add({QStringLiteral("wake-ups, window open, another program focused"), wakeUps(*unwatched),
         length_.smoke ? QStringLiteral("<= %1/s (rest + %2, short run)")
                             .arg(unwatchedWakeUpBound, 0, 'f', 2)
                             .arg(shortRunUnwatchedWakeUpsAboveRest)
                       : QStringLiteral("<= %1/s (%2)").arg(unwatchedWakeUpBound, 0, 'f', 2).arg(aboveRest),
         unwatched->wakeUpsPerSecond() <= unwatchedWakeUpBound, true});
    return quitApplication();
}

} // namespace

// Measures the built program as a user's session meets it and prints each figure beside its bound: the start-up
// to the tray icon, the resident size, CPU and wake-ups at rest with the window closed and while the user moves the
// pointer or types, a day of switches while the service is away, and the window left open with and without the
// focus. Runs under tests/platform/with-xvfb.sh and tests/run-with-keyring.sh; scripts/measure-resources runs it in
// full, ctest as a short run that checks the steps work and holds the open window's wake-ups to loose bounds.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the resource use of the built tarnwell program."));
    parser.addHelpOption();
    const QCommandLineOption smoke(QStringLiteral("smoke"), QStringLiteral("A short run; only the open window's wake-ups held, to loose bounds."));
    parser.addOption(smoke);
    parser.process(application);

    RunLength length;
    if (parser.isSet(smoke))
        length = RunLength{.smoke = true,
                           .idleSeconds = 5,
                           .workingSeconds = 2,
                           .outageSwitches = 60,
                           .watchedWindowSeconds = 3,
                           .unwatchedWindowSeconds = 5};
    return ResourceUse(length).run();
}

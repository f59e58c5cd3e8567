#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tarnwell;

namespace {

// A batch at the retained-session cap: 200 browser sessions of 9 web sessions each (weight 2000), half of the
// domains listed, the last web session of each still open.
struct FullBatch {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("settings.ini")};
    SessionBatch batch{defaults, "bench"};
    // The names that writing the body hashes: every domain. The browser is named in clear without asking the list.
    QStringList maskedNames;
    EncodingContext context;
    QDateTime encodingTime;

    FullBatch() {
        ApprovedList list;
        const QDateTime start = QDateTime::fromString("2024-03-05T08:00:00Z", Qt::ISODate);
        for (int app = 0; app < 200; ++app) {
            auto session = std::make_shared<AppSession>("Google Chrome", "com.google.Chrome", start.addSecs(app * 600));
            for (int web = 0; web < 9; ++web) {
                const QString domain = QStringLiteral("site%1-%2.example").arg(app).arg(web);
                maskedNames << domain;
                if (web % 2 == 0)
                    list.sites.insert(hashedName(domain), {"news", false});
                auto webSession = std::make_shared<WebSession>(domain, session->startTime().addSecs(web * 60));
                if (web < 8)
                    webSession->end(webSession->startTime().addSecs(60));
                session->webSessions().push_back(webSession);
            }
            if (app < 199)
                session->end(session->startTime().addSecs(540));
            batch.appSessions().push_back(session);
        }
        context = {.timeZone = QTimeZone(3600),
                   .uploadNameFilter = std::make_shared<UploadNameFilter>(list, QSet<QString>{})};
        encodingTime = start.addDays(2);
    }
};

} // namespace

static void encodeFullBatch(benchmark::State& state) {
    FullBatch full;
    for (auto _ : state) {
        const QByteArray body = full.batch.encode(full.context, full.encodingTime);
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(encodeFullBatch)->Unit(benchmark::kMillisecond);

// The floor under encodeFullBatch: hashing the same names with the masking's hash, and nothing else.
static void encodeFullBatchHashingOnly(benchmark::State& state) {
    FullBatch full;
    for (auto _ : state)
        for (const QString& name : full.maskedNames)
            benchmark::DoNotOptimize(nameHash(name));
}
BENCHMARK(encodeFullBatchHashingOnly)->Unit(benchmark::kMillisecond);

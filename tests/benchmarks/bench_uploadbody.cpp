#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/records/SessionBatch.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tarnwell;

// A batch at the retained-session cap: 200 browser sessions of 9 web sessions each (weight 2000), half of the
// domains listed, the last web session of each still open.
static void encodeFullBatch(benchmark::State& state) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.ini"));
    SessionBatch batch(defaults, "bench");
    ApprovedList list;
    const QDateTime start = QDateTime::fromString("2024-03-05T08:00:00Z", Qt::ISODate);
    for (int app = 0; app < 200; ++app) {
        auto session = std::make_shared<AppSession>("Google Chrome", "com.google.Chrome", start.addSecs(app * 600));
        for (int web = 0; web < 9; ++web) {
            const QString domain = QStringLiteral("site%1-%2.example").arg(app).arg(web);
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
    const EncodingContext context{.timeZone = QTimeZone(3600),
                                  .uploadNameFilter = std::make_shared<UploadNameFilter>(list, QSet<QString>{})};
    const QDateTime encodingTime = start.addDays(2);

    for (auto _ : state) {
        const std::string body = batch.toJson(context, encodingTime).dump();
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(encodeFullBatch)->Unit(benchmark::kMillisecond);

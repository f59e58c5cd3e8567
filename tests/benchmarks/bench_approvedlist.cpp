#include "sync/approvedlist/ApprovedList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace tarnwell;

// A category list of 100,000 entries, as large as the service may send.
static void decodeLargeList(benchmark::State& state) {
    std::string json = R"({"sites":{)";
    char key[17];
    for (int i = 0; i < 100'000; ++i) {
        if (i == 50'000)
            json += R"(},"apps":{)";
        else if (i > 0)
            json += ',';
        std::snprintf(key, sizeof key, "%016x", i * 2654435761u);
        json += '"';
        json += key;
        json +=
            i % 3 == 0 ? R"(":{"category":"health","sensitive":true})" : R"(":{"category":"news","sensitive":false})";
    }
    json += R"(},"sensitive_categories":[{"slug":"health","name":"Health"}]})";

    for (auto _ : state) {
        const ApprovedList list = ApprovedList::decode(json);
        benchmark::DoNotOptimize(list.sites.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(json.size()));
}
BENCHMARK(decodeLargeList)->Unit(benchmark::kMillisecond);

#include "sync/approvedlist/ApprovedList.h"
#include "sync/approvedlist/CachedApprovedList.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"
#include "tests/support/LargeCategoryList.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// The large list, and its form in the disk cache; built once.
struct LargeList {
    std::string json = largeCategoryListJson();
    QByteArray cacheFile =
        CachedApprovedList{QStringLiteral(R"(W/"5f2a-19c")"), QByteArray::fromStdString(json)}.encode();
};

const LargeList& largeList() {
    static const LargeList list;
    return list;
}

// 2000 domains an upload decides on: every other one listed, the listed ones spread over all categories.
QStringList uploadNames() {
    QStringList names;
    for (int i = 0; i < 1000; ++i) {
        names << largeCategoryListName(i * 47 % (largeCategoryListSize / 2));
        names << QStringLiteral("unlisted%1.example").arg(i);
    }
    return names;
}

} // namespace

// The reply's decoding, and freeing the list it made.
static void decodeLargeList(benchmark::State& state) {
    const std::string& json = largeList().json;
    for (auto _ : state) {
        const ApprovedList list = ApprovedList::decode(json);
        benchmark::DoNotOptimize(list.sites.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(json.size()));
}
BENCHMARK(decodeLargeList)->Unit(benchmark::kMillisecond);

// The floor under decodeLargeList: the JSON library checking the syntax of the same text, keeping nothing.
static void decodeLargeListSyntaxOnly(benchmark::State& state) {
    const std::string& json = largeList().json;
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::accept(json));
    state.SetBytesProcessed(state.iterations() * std::int64_t(json.size()));
}
BENCHMARK(decodeLargeListSyntaxOnly)->Unit(benchmark::kMillisecond);

// Start-up with a cached list: the file's envelope, then the list it holds, as the store reads them.
static void loadCachedLargeList(benchmark::State& state) {
    const QByteArray& file = largeList().cacheFile;
    for (auto _ : state) {
        const CachedApprovedList cached = CachedApprovedList::decode(file);
        const ApprovedList list = ApprovedList::decode(cached.body);
        benchmark::DoNotOptimize(list.sites.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(file.size()));
}
BENCHMARK(loadCachedLargeList)->Unit(benchmark::kMillisecond);

// The floor under loadCachedLargeList: checking the syntax of the file and of the list inside it.
static void loadCachedLargeListSyntaxOnly(benchmark::State& state) {
    const QByteArray& file = largeList().cacheFile;
    const std::string& json = largeList().json;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::accept(file.begin(), file.end()));
        benchmark::DoNotOptimize(nlohmann::json::accept(json));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(file.size()));
}
BENCHMARK(loadCachedLargeListSyntaxOnly)->Unit(benchmark::kMillisecond);

// One upload's decisions against the large list, with the user opted into one sensitive category.
static void filterUploadNames(benchmark::State& state) {
    const UploadNameFilter filter(ApprovedList::decode(largeList().json), {QStringLiteral("health")});
    const QStringList names = uploadNames();
    for (auto _ : state) {
        int allowed = 0;
        for (const QString& name : names)
            allowed += filter.allowsSite(name);
        benchmark::DoNotOptimize(allowed);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(filterUploadNames)->Unit(benchmark::kMicrosecond);

// The floor under filterUploadNames: hashing the same names, which every decision must.
static void filterUploadNamesHashingOnly(benchmark::State& state) {
    const QStringList names = uploadNames();
    for (auto _ : state) {
        for (const QString& name : names)
            benchmark::DoNotOptimize(nameHash(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(filterUploadNamesHashingOnly)->Unit(benchmark::kMicrosecond);

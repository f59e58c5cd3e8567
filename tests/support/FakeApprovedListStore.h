#pragma once

#include "sync/approvedlist/ApprovedListStore.h"

namespace tarnwell::testing {

// A category list the test puts in place; refreshing only counts.
class FakeApprovedListStore final : public ApprovedListStoreProtocol {
public:
    std::optional<ApprovedList> list;
    int refreshes = 0;

    const std::optional<ApprovedList>& current() const override { return list; }
    QCoro::Task<void> refreshIfNeeded() override {
        ++refreshes;
        co_return;
    }
};

} // namespace tarnwell::testing

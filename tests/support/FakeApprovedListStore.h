#pragma once

#include "sync/approvedlist/ApprovedListStore.h"
#include "tests/support/Gate.h"

namespace tarnwell::testing {

// A category list the test puts in place; refreshing only counts, and waits at the gate while the test holds it
// closed.
class FakeApprovedListStore final : public ApprovedListStoreProtocol {
public:
    std::optional<ApprovedList> list;
    int refreshes = 0;
    // When set, a refresh waits until the test opens it.
    Gate* refreshGate = nullptr;

    const std::optional<ApprovedList>& current() const override { return list; }
    QCoro::Task<void> refreshIfNeeded() override {
        ++refreshes;
        if (refreshGate)
            co_await refreshGate->passed();
    }
};

} // namespace tarnwell::testing

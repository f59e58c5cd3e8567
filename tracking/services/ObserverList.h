#pragma once

#include <vector>

namespace tarnwell {

// Calls `call` with each observer of the map that `matches`, in key order. Observers may add or remove observers
// while they run: one removed by an earlier call is skipped, and the one being called is a copy, so it survives
// its own removal.
template <typename Map, typename Matches, typename Call>
void callObservers(const Map& observers, Matches matches, Call call) {
    std::vector<typename Map::key_type> keys;
    for (const auto& [key, observer] : observers)
        if (matches(observer))
            keys.push_back(key);
    for (const auto& key : keys) {
        const auto found = observers.find(key);
        if (found == observers.end())
            continue;
        const auto observer = found->second;
        call(observer);
    }
}

} // namespace tarnwell

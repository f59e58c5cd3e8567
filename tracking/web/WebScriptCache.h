#pragma once

#include "tracking/services/ScriptLibraryProtocol.h"

#include <QHash>
#include <QSet>

namespace tarnwell {

// The browsers' query scripts and running queries, shared by every web-session controller of the process, so that
// each browser's script is made and compiled once and at most one query per browser runs at a time. Main thread
// only.
class WebScriptCache {
public:
    static WebScriptCache& shared();

    // Browser name -> its script; an entry is never removed.
    QHash<QString, std::shared_ptr<ScriptLibraryProtocol>> cachedScripts;
    // Browser names whose query was started and whose result has not been handled yet.
    QSet<QString> browsersWithQueryInFlight;
};

} // namespace tarnwell

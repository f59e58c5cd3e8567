#pragma once

#include "platform/atspi/AccessibleObjects.h"

#include <optional>
#include <variant>

namespace tarnwell {

// Finds the page that a Chromium-family browser shows in its active window, through the browser's accessible
// objects: its application object (by its process) -> its frame with state ACTIVE -> the first web document below
// it with state SHOWING (the page itself; its frames' documents come after it) -> the document's URI attribute, the
// page's full URL as the browser has it (empty for a blank page). Where the browser marks no frame ACTIVE (its
// window manager left it unsure of its focus), the first frame that shows a page stands in. The address bar is never
// read: while it has focus it holds what the user is typing, not the page's address.
// The frame and document found are kept for the next query, which then costs five calls instead of a walk. One
// query at a time, on a worker thread.
class FrontTabLocator {
public:
    enum class Failure {
        notOnBus,   // the browser's process runs but publishes nothing: it started with accessibility off
        notRunning, // the browser's process is gone
        noWindow,   // no active window of the browser, or one without a page
    };
    using Result = std::variant<QString, Failure>;

    // The URL of the browser whose process is `pid`; with `pid` 0 (the desktop does not say which process is
    // frontmost) the URL of whichever program's active window shows a page. A call that gets no answer throws
    // AccessibleCallError (timedOut, applicationGone), after which the next query walks afresh.
    Result frontTabUrl(const AccessibleObjects& objects, qint64 pid);

private:
    // What the previous query found.
    struct Found {
        qint64 pid = 0;
        AccessibleReference frame;
        AccessibleReference document;
        bool frameWasActive = false;
    };

    std::optional<QString> urlOfFoundPage(const AccessibleObjects& objects, qint64 pid) const;
    Result walk(const AccessibleObjects& objects, qint64 pid);
    QList<AccessibleReference> applicationsOf(const AccessibleObjects& objects, qint64 pid) const;
    QList<AccessibleReference> framesToSearch(const AccessibleObjects& objects,
                                              const QList<AccessibleReference>& applications) const;
    std::optional<AccessibleReference> showingPage(const AccessibleObjects& objects,
                                                   const AccessibleReference& frame) const;

    std::optional<Found> found_;
};

} // namespace tarnwell

#pragma once

#include "platform/atspi/AccessibleObjects.h"

#include <optional>
#include <variant>

namespace tarnwell {

// Finds the page that a Chromium-family browser shows in the desktop's front window, through the browser's
// accessible objects: its application object (by its process) -> the frame of the front window -> the first web
// document below it with state SHOWING (the page itself; its frames' documents come after it) -> the document's URI
// attribute, the page's full URL as the browser has it (empty for a blank page). The address bar is never read: while
// it has focus it holds what the user is typing, not the page's address.
// The front window's frame is told by what the desktop says of that window: the frame whose accessible name is the
// window's title (a browser names its frame after its window), among the frames of the window's process where the
// desktop names it. A browser on Wayland marks none of its frames ACTIVE, so that mark only settles between frames
// that match alike, or picks the frame where the desktop gives no title. Where no single frame is left, there is no
// window to read: a page of another window, or of another process, is never answered in its place.
// What was found is kept for the next query: a poll on the same page then costs a few calls, and after a tab switch
// or a navigation in the same window only the place where the window puts its page is looked at again, not the whole
// window. One query at a time, on a worker thread.
class FrontTabLocator {
public:
    enum class Failure {
        notOnBus,   // the browser's process runs but publishes nothing: it started with accessibility off
        notRunning, // the browser's process is gone
        noWindow,   // no frame can be told for the front window, or it shows no page
    };
    using Result = std::variant<QString, Failure>;

    // What the desktop says of its front window.
    struct FrontWindow {
        // 0 when the desktop does not say which process shows it.
        qint64 pid = 0;
        // Empty when the desktop does not say.
        QString title;
    };

    // The URL of the page in the front window. A call that gets no answer throws AccessibleCallError (timedOut,
    // applicationGone), after which the next query looks afresh.
    Result frontTabUrl(const AccessibleObjects& objects, const FrontWindow& window);

private:
    // A frame told for the front window.
    struct Frame {
        AccessibleReference reference;
        // Told by its ACTIVE mark, which it must then keep to stay the front window's.
        bool byActiveMark = false;
    };
    // A page that shows, and its parent, where the window puts the page of the tab it shows next.
    struct Page {
        AccessibleReference container;
        AccessibleReference document;
    };
    // What the previous query found.
    struct Found {
        qint64 pid = 0;
        Frame frame;
        Page page;
    };

    std::optional<Result> pageOfFoundFrame(const AccessibleObjects& objects, const FrontWindow& window);
    std::optional<AccessibleReference> showingDocumentIn(const AccessibleObjects& objects,
                                                         const AccessibleReference& container) const;
    bool isShowing(const AccessibleObjects& objects, const AccessibleReference& document) const;
    bool isFrontFrame(const AccessibleObjects& objects, const Frame& frame, const FrontWindow& window) const;
    Result walk(const AccessibleObjects& objects, const FrontWindow& window);
    Result pageOf(const AccessibleObjects& objects, const Frame& frame, qint64 pid);
    QString urlOfNewPage(const AccessibleObjects& objects, const AccessibleReference& document) const;
    QList<AccessibleReference> applicationsOf(const AccessibleObjects& objects, qint64 pid) const;
    std::optional<Frame> frontFrame(const AccessibleObjects& objects, const QList<AccessibleReference>& applications,
                                    const FrontWindow& window) const;
    std::optional<Page> showingPage(const AccessibleObjects& objects, const AccessibleReference& frame) const;

    std::optional<Found> found_;
};

} // namespace tarnwell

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
// desktop names it. Titles are compared as the desktops pass them on: KWin collapses white space (a no-break space
// becomes a space) and adds " <2>", " <3>"... to a window whose caption another window has already. Where several
// frames carry the title, the one the browser marks ACTIVE is the front window's; a browser marks none until it has
// built the window's objects, which asking for them makes it do, and a browser on Wayland may mark none at all.
// Without a title (X11, where the browser marks its focused frame) the ACTIVE frame stands for it. Where no single
// frame is left, which window is in front cannot be told: a page of another window, or of another process, is never
// answered in its place.
// What was found is kept for the next query while the desktop's front window is the same window: a poll on the same
// page then costs five calls, and after a tab switch or a navigation in the same window only the place where the
// window puts its page is looked at again, not the whole window. One query at a time, on a worker thread.
class FrontTabLocator {
public:
    enum class Failure {
        notOnBus,     // the browser's process runs but publishes nothing: it started with accessibility off
        notRunning,   // the browser's process is gone
        noWindow,     // the browser has no window at all on the bus
        notToldApart, // it has windows, but none, or more than one, can stand for the front window
    };
    // The front window's page: its URL, empty when the window shows no page with an address.
    using Result = std::variant<QString, Failure>;

    // What the desktop says of its front window.
    struct FrontWindow {
        // 0 when the desktop does not say which process shows it.
        qint64 pid = 0;
        // Empty when the desktop does not say.
        QString title;
        // What the desktop calls the window, the same for as long as the window lives; empty where it does not say.
        QString id;
    };

    // The URL of the page in the front window. A call that gets no answer throws AccessibleCallError (timedOut,
    // applicationGone), after which the next query looks afresh.
    Result frontTabUrl(const AccessibleObjects& objects, const FrontWindow& window);

private:
    // A frame told for the front window.
    struct Frame {
        AccessibleReference reference;
        // The browser has marked it ACTIVE: from then on it stands for the front window only while it keeps the mark,
        // which moves with the focus whatever the windows' titles.
        bool marksFocus = false;
    };
    // A page that shows, and its parent, where the window puts the page of the tab it shows next.
    struct Page {
        AccessibleReference container;
        AccessibleReference document;
    };
    // What the previous query found, and for which window of the desktop.
    struct Found {
        qint64 pid = 0;
        QString windowId;
        Frame frame;
        Page page;
    };

    std::optional<Result> pageOfFoundFrame(const AccessibleObjects& objects, const FrontWindow& window);
    std::optional<AccessibleReference> showingDocumentIn(const AccessibleObjects& objects,
                                                         const AccessibleReference& container) const;
    bool isShowing(const AccessibleObjects& objects, const AccessibleReference& document) const;
    static bool isStillFront(const AccessibleObjects& objects, Frame& frame, const FrontWindow& window);
    Result walk(const AccessibleObjects& objects, const FrontWindow& window);
    Result pageOf(const AccessibleObjects& objects, const Frame& frame, const FrontWindow& window);
    QString urlOfNewPage(const AccessibleObjects& objects, const AccessibleReference& document) const;
    QList<AccessibleReference> applicationsOf(const AccessibleObjects& objects, qint64 pid) const;
    std::optional<Frame> frontFrame(const AccessibleObjects& objects, const QList<AccessibleReference>& frames,
                                    const FrontWindow& window) const;
    std::optional<Page> showingPage(const AccessibleObjects& objects, const AccessibleReference& frame) const;

    std::optional<Found> found_;
};

} // namespace tarnwell

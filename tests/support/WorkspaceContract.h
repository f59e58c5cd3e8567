#pragma once

#include "tracking/services/NotificationCenter.h"
#include "tracking/services/WorkspaceProtocol.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tarnwell::testing {

// One desktop as the workspace contract drives it: the desktop's workspace, and new windows made active there. Made
// afresh for each test function (and row), after the test's desktop entries are installed.
class ContractDesktop {
public:
    // What a window says of its application: its desktop-file id (without ".desktop") and its window class; either
    // may be empty.
    struct Window {
        QString appId;
        QString windowClass;
    };

    virtual ~ContractDesktop() = default;

    // The desktop's workspace, posting to `center`, once it has learnt what is active now (without posting); none
    // when the desktop did not answer it.
    virtual std::unique_ptr<WorkspaceProtocol> workspace(NotificationCenter& center) = 0;
    // Whether the desktop can show such a window at all (a Wayland toplevel has one id, never none).
    virtual bool canShow(const Window& window) const {
        Q_UNUSED(window);
        return true;
    }
    // Shows a new window and makes it the active one; returns once the desktop has done so.
    virtual bool activate(const Window& window) = 0;
    // Moves focus to no window; returns once the desktop has done so.
    virtual bool activateNoWindow() = 0;
    // Returns once the workspace has handled all that the desktop did so far (on X11 a change not handled yet folds
    // into the next one, so a test that wants to see each must wait). At most three times per test.
    virtual bool awaitHandled() { return true; }
};

// The workspace's contract, the same on every desktop: which application a window is, and one activation per change
// of application. Each desktop's test runs it with its own desktop; what only one desktop does stays in that
// desktop's test.
class WorkspaceContract : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceContract(std::function<std::unique_ptr<ContractDesktop>()> makeDesktop);

private slots:
    void identifiesTheApplicationOfTheActiveWindow_data();
    void identifiesTheApplicationOfTheActiveWindow();
    void postsOneActivationPerApplicationChange();

private:
    std::function<std::unique_ptr<ContractDesktop>()> makeDesktop_;
};

// Runs the desktop's own test and then the contract against the desktop; 0 when both passed.
int runWithWorkspaceContract(int argc, char** argv, QObject& desktopTest,
                             std::function<std::unique_ptr<ContractDesktop>()> makeDesktop);

} // namespace tarnwell::testing

// The main of a desktop's workspace test (in place of QTEST_GUILESS_MAIN): the test class, then the contract against
// a new ContractDesktop of the given class for each test.
#define TARNWELL_WORKSPACE_CONTRACT_MAIN(TestClass, DesktopClass)                                                     \
    int main(int argc, char** argv) {                                                                                 \
        QCoreApplication application(argc, argv);                                                                     \
        TestClass test;                                                                                               \
        return tarnwell::testing::runWithWorkspaceContract(argc, argv, test,                                          \
                                                           [] { return std::make_unique<DesktopClass>(); });          \
    }

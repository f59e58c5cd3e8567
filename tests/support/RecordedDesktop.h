/*
 * Gives the code under test a DesktopActions whose every entry calls record. record appends the
 * call's text to calls, updates the matching counter or URL list, then emits changed so that QML
 * bindings on the properties read them again.
 */
#pragma once

#include "ui/menubar/DesktopActions.h"

#include <QObject>
#include <QStringList>

namespace tarnwell::testing {

// Desktop actions that only record what the window asked for; QML tests read the same record as properties.
class RecordedDesktop final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedURLs MEMBER openedURLs NOTIFY changed)
    Q_PROPERTY(int toggleCount MEMBER toggleCount NOTIFY changed)
    Q_PROPERTY(int minimizeCount MEMBER minimizeCount NOTIFY changed)
    Q_PROPERTY(int hideCount MEMBER hideCount NOTIFY changed)
    Q_PROPERTY(int terminateCount MEMBER terminateCount NOTIFY changed)

public:
    QStringList openedURLs;
    int toggleCount = 0;
    int minimizeCount = 0;
    int hideCount = 0;
    int terminateCount = 0;
    // Every call in order: "open <url>", "toggle", "minimize", "hide", "terminate".
    QStringList calls;

    // The lambdas capture this, so the returned actions must not outlive this object.
    DesktopActions actions() {
        return {.openURL = [this](const QUrl& url) { record(QStringLiteral("open ") + url.toString(), [&] { openedURLs << url.toString(); }); },
                .toggleMenuBarExtraWindow = [this] { record(QStringLiteral("toggle"), [&] { ++toggleCount; }); },
                .minimizeWindow = [this] { record(QStringLiteral("minimize"), [&] { ++minimizeCount; }); },
                .hideApplication = [this] { record(QStringLiteral("hide"), [&] { ++hideCount; }); },
                .terminate = [this] { record(QStringLiteral("terminate"), [&] { ++terminateCount; }); }};
    }

signals:
    void changed();

private:
    template <typename Update>
    void record(const QString& call, Update update) {
        // The call is logged before the update and the signal is emitted after it, so a handler of
        // changed sees calls and the properties in agreement.
        calls << call;
        update();
        emit changed();
    }
};

} // namespace tarnwell::testing

// Tarnwell's KWin script: tells Tarnwell which application each window that KWin activates belongs to, by calling
// its object on the session bus. It sends the window's desktop file name, window class, process id, caption and
// internal id, and the active window's caption again whenever it changes (a browser's window takes the title of the
// tab it shows): the caption and the id, which stays the window's while it lives, only tell Tarnwell's browser queries
// which of a browser's windows is in front. Written for the KWin
// 5.27 scripting API (workspace.clientActivated, workspace.activeClient, a client's captionChanged).

// The window whose caption changes are reported: the last one activated.
var followedClient = null;

function reportActiveCaption() {
    reportActivation(workspace.activeClient);
}

function follow(client) {
    if (followedClient === client)
        return;
    try {
        if (followedClient)
            followedClient.captionChanged.disconnect(reportActiveCaption);
    } catch (closed) {
        // The window closed since, and its signal with it.
    }
    followedClient = client;
    client.captionChanged.connect(reportActiveCaption);
}

function reportActivation(client) {
    // Activation moves to no window when the last one closes or the desktop takes the focus.
    if (!client)
        return;
    follow(client);
    callDBus("com.tarnwell.Tarnwell.KWin", "/com/tarnwell/Tarnwell/KWin", "com.tarnwell.Tarnwell.KWin",
             "WindowActivated", String(client.desktopFileName || ""), String(client.resourceClass || ""),
             String(client.resourceName || ""), String(client.pid || 0), String(client.caption || ""),
             String(client.internalId || ""));
}

workspace.clientActivated.connect(reportActivation);
reportActivation(workspace.activeClient);

// Tarnwell's KWin script: tells Tarnwell which application each window that KWin activates belongs to, by calling
// its object on the session bus. It sends the window's desktop file name, window class and process id, never its
// caption. Written for the KWin 5.27 scripting API (workspace.clientActivated, workspace.activeClient).

function reportActivation(client) {
    // Activation moves to no window when the last one closes or the desktop takes the focus.
    if (!client)
        return;
    callDBus("com.tarnwell.Tarnwell.KWin", "/com/tarnwell/Tarnwell/KWin", "com.tarnwell.Tarnwell.KWin",
             "WindowActivated", String(client.desktopFileName || ""), String(client.resourceClass || ""),
             String(client.resourceName || ""), String(client.pid || 0));
}

workspace.clientActivated.connect(reportActivation);
reportActivation(workspace.activeClient);

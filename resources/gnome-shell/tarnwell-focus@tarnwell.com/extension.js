// Tarnwell's GNOME Shell extension: GNOME Shell tells no other program which window has the focus, so this tells
// the Tarnwell time tracker, and only it. It exports an object on the shell's session bus connection with the focused
// window's application id, window class, process id and title (GetFocus) and a signal for each change of focus, and
// of the focused window's title (FocusChanged). The title only tells Tarnwell's browser queries which of a browser's
// windows is in front; as titles name pages and documents, no other program may learn them: the signal goes to the
// owner of Tarnwell's bus name alone, and GetFocus answers no one else. GNOME 43 style (imports.gi, init() returning
// the extension).
'use strict';

const { Gio, GLib, Shell } = imports.gi;

const objectPath = '/com/tarnwell/Tarnwell/FocusReporter';
const interfaceName = 'com.tarnwell.Tarnwell.FocusReporter';
// The bus name Tarnwell owns while it runs.
const listenerName = 'com.tarnwell.Tarnwell.FocusListener';
const interfaceXml = `
<node>
  <interface name="${interfaceName}">
    <method name="GetFocus">
      <arg type="s" name="appId" direction="out"/>
      <arg type="s" name="wmClass" direction="out"/>
      <arg type="s" name="wmClassInstance" direction="out"/>
      <arg type="i" name="pid" direction="out"/>
      <arg type="s" name="title" direction="out"/>
    </method>
    <signal name="FocusChanged">
      <arg type="s" name="appId"/>
      <arg type="s" name="wmClass"/>
      <arg type="s" name="wmClassInstance"/>
      <arg type="i" name="pid"/>
      <arg type="s" name="title"/>
    </signal>
  </interface>
</node>`;

// What Tarnwell learns of a window: all empty with no window. The app id is the desktop file id the shell matched
// the window to, empty for a window it matched to none (the shell then names an app "window:N").
function describe(window) {
    if (!window)
        return ['', '', '', 0, ''];
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    const appId = app && !app.is_window_backed() ? app.get_id() : '';
    // A window of another host (an X11 client over ssh) names a process that is not Tarnwell's to follow.
    const pid = window.is_remote() ? 0 : Math.max(window.get_pid(), 0);
    return [appId || '', window.get_wm_class() || '', window.get_wm_class_instance() || '', pid,
        window.get_title() || ''];
}

class FocusReporter {
    enable() {
        this._titledWindow = null;
        this._titleHandler = 0;
        // The unique name that owns listenerName now; null while no one does.
        this._listener = null;
        this._exported = Gio.DBusExportedObject.wrapJSObject(interfaceXml, this);
        this._exported.export(Gio.DBus.session, objectPath);
        this._focusHandler = global.display.connect('notify::focus-window', () => this._focusChanged());
        // Tarnwell may have started before the extension was enabled: it hears where the focus is as soon as its
        // name is known here.
        this._listenerWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, listenerName,
            Gio.BusNameWatcherFlags.NONE, (connection, name, owner) => {
                this._listener = owner;
                this._focusChanged();
            }, () => {
                this._listener = null;
            });
    }

    disable() {
        Gio.bus_unwatch_name(this._listenerWatch);
        this._listenerWatch = 0;
        this._listener = null;
        global.display.disconnect(this._focusHandler);
        this._focusHandler = 0;
        this._followTitleOf(null);
        this._exported.unexport();
        this._exported = null;
    }

    // Tarnwell takes its name before it asks, and the bus tells the shell of the new owner before it passes on the
    // question, so the listener is known here by then.
    GetFocusAsync(parameters, invocation) {
        if (!this._listener || invocation.get_sender() !== this._listener) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'Only Tarnwell is told which window has the focus.');
            return;
        }
        invocation.return_value(new GLib.Variant('(sssis)', describe(global.display.focus_window)));
    }

    _focusChanged() {
        // Focus on no window (the overview's search, the desktop) leaves the application as it was.
        const window = global.display.focus_window;
        if (!window)
            return;
        this._followTitleOf(window);
        if (this._listener) {
            Gio.DBus.session.emit_signal(this._listener, objectPath, interfaceName, 'FocusChanged',
                new GLib.Variant('(sssis)', describe(window)));
        }
    }

    // Reports the focused window again when its title changes (a browser's window takes its tab's title).
    _followTitleOf(window) {
        if (this._titledWindow === window)
            return;
        if (this._titledWindow)
            this._titledWindow.disconnect(this._titleHandler);
        this._titledWindow = window;
        this._titleHandler = window ? window.connect('notify::title', () => this._focusChanged()) : 0;
    }
}

function init() {
    return new FocusReporter();
}

// GetProperty replies of the window properties the workspace reads, as xcb hands them over: a 32-byte reply header
// and 4 * `length` bytes after it. The input is a run of such replies, each answering the next of WM_CLASS,
// _GTK_APPLICATION_ID, WM_CLIENT_MACHINE, _NET_WM_PID, _NET_CLIENT_LIST and _NET_ACTIVE_WINDOW; any client of the
// display can set those to anything. Each value is read as the workspace reads it and the window's application is
// looked up among a few desktop entries made for the run.

#include "fuzz/FuzzSupport.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/LinuxApplicationIdentity.h"
#include "platform/x11/X11Properties.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace tarnwell;

namespace {

// UTF8_STRING and the other atoms the server interns at run time; any number above the predefined ones will do.
constexpr xcb_atom_t utf8StringAtom = 301;

// A few installed applications: one matched by StartupWMClass, one by its id, one by its program, and Spotify.
const DesktopEntryIndex& desktopEntries() {
    static const DesktopEntryIndex index = [] {
        const QString data = fuzz::scratchDirectory() + QStringLiteral("/share");
        QDir().mkpath(data + QStringLiteral("/applications"));
        const auto write = [&](const char* name, const char* content) {
            QFile file(data + QStringLiteral("/applications/") + QLatin1String(name));
            FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) > 0);
        };
        write("org.example.Player.desktop",
              "[Desktop Entry]\nType=Application\nName=Example Player\nStartupWMClass=ExamplePlayer\n"
              "Exec=/opt/example/player %U\n");
        write("org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=\"/usr/bin/ex editor\" %F\n");
        write("spotify.desktop", "[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %U\n");
        write("hidden.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=gone\n");
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        return DesktopEntryIndex();
    }();
    return index;
}

// The next reply of the input, kept as xcb keeps one: the header's `length` counts exactly the bytes that follow
// it, so a reply the input cuts short is shortened, and its end padded with zero bytes to whole 32-bit units.
std::vector<std::uint32_t> nextReply(fuzz::ByteReader& in) {
    xcb_get_property_reply_t header{};
    const QByteArray head = in.bytes(sizeof header);
    std::memcpy(&header, head.constData(), std::size_t(head.size()));
    const QByteArray body = in.bytes(std::size_t(header.length) * 4);
    header.length = std::uint32_t((body.size() + 3) / 4);
    std::vector<std::uint32_t> words((sizeof header) / 4 + header.length, 0);
    std::memcpy(words.data(), &header, sizeof header);
    std::memcpy(words.data() + (sizeof header) / 4, body.constData(), std::size_t(body.size()));
    return words;
}

QByteArray valueOf(fuzz::ByteReader& in, xcb_atom_t type) {
    const std::vector<std::uint32_t> reply = nextReply(in);
    const auto& header = *reinterpret_cast<const xcb_get_property_reply_t*>(reply.data());
    const QByteArray value = X11Properties::replyValue(header, type);
    FUZZ_CHECK(value.isEmpty() || header.type == type);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    const DesktopEntryIndex& entries = desktopEntries();
    fuzz::ByteReader in(data, size);

    const QByteArray wmClassValue = valueOf(in, XCB_ATOM_STRING);
    const QByteArray applicationIdValue = valueOf(in, utf8StringAtom);
    const QByteArray machineValue = valueOf(in, XCB_ATOM_STRING);
    const QByteArray pidValue = valueOf(in, XCB_ATOM_CARDINAL);
    const QByteArray clientListValue = valueOf(in, XCB_ATOM_WINDOW);
    const QByteArray activeWindowValue = valueOf(in, XCB_ATOM_WINDOW);

    const X11Properties::WmClass wmClass = X11Properties::wmClass(wmClassValue);
    FUZZ_CHECK(!wmClass.instance.contains(QChar(0)) && !wmClass.windowClass.contains(QChar(0)));
    FUZZ_CHECK(wmClass.instance.size() + wmClass.windowClass.size() <= wmClassValue.size());
    const QString applicationId = X11Properties::utf8String(applicationIdValue);

    // A host's label is its name up to the first dot, lower-cased; a machine is local to itself.
    QByteArray machine = machineValue;
    while (machine.endsWith('\0'))
        machine.chop(1);
    const QByteArray label = X11Properties::hostLabel(machine);
    FUZZ_CHECK(machine.toLower().startsWith(label) && !label.contains('.'));
    FUZZ_CHECK(label.isEmpty() == (machine.isEmpty() || machine.startsWith('.')));
    FUZZ_CHECK(X11Properties::isLocalMachine(machineValue, label));
    const bool local = X11Properties::isLocalMachine(machineValue, X11Properties::hostLabel("workstation"));
    const quint32 pid = local ? X11Properties::firstCardinal(pidValue) : 0;
    FUZZ_CHECK(pidValue.size() >= 4 || pid == 0);

    const std::vector<xcb_window_t> windows = X11Properties::windows(clientListValue);
    FUZZ_CHECK(windows.size() == std::size_t(clientListValue.size()) / 4);
    const xcb_window_t active = X11Properties::firstWindow(activeWindowValue);
    FUZZ_CHECK(activeWindowValue.size() >= 4 || active == XCB_WINDOW_NONE);

    // The program of a local process: one of the entries' programs or some other path, chosen by the pid.
    static const QStringList programs{QString(), QStringLiteral("/opt/example/player"),
                                      QStringLiteral("/usr/bin/ex editor"), QStringLiteral("/usr/bin/spotify"),
                                      QStringLiteral("/usr/libexec/unknown")};
    const QString executable = pid != 0 ? programs[pid % programs.size()] : QString();
    const RunningApplication application = LinuxApplicationIdentity::applicationOf(
        {applicationId, wmClass.instance, wmClass.windowClass, executable}, entries);
    FUZZ_CHECK(!application.bundleIdentifier || !application.bundleIdentifier->isEmpty());
    return 0;
}

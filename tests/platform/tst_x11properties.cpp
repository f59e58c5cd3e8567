#include "platform/x11/X11Properties.h"

#include <QTest>

#include <cstring>
#include <vector>

using namespace tarnwell;

namespace {

constexpr xcb_atom_t utf8String = 301;

// A GetProperty reply as xcb hands it over: the fixed part, then 4 * `length` bytes. `valueCount` is what the reply
// claims, in units of `format` bits, whatever it holds.
std::vector<std::uint32_t> reply(xcb_atom_t type, std::uint8_t format, std::uint32_t valueCount,
                                 const QByteArray& value) {
    xcb_get_property_reply_t header{};
    header.response_type = 1;
    header.format = format;
    header.length = std::uint32_t((value.size() + 3) / 4);
    header.type = type;
    header.value_len = valueCount;
    std::vector<std::uint32_t> words(sizeof header / 4 + header.length, 0);
    std::memcpy(words.data(), &header, sizeof header);
    std::memcpy(words.data() + sizeof header / 4, value.constData(), std::size_t(value.size()));
    return words;
}

const xcb_get_property_reply_t& header(const std::vector<std::uint32_t>& words) {
    return *reinterpret_cast<const xcb_get_property_reply_t*>(words.data());
}

} // namespace

class X11PropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void replyValueOfTheAskedType() {
        const auto words = reply(XCB_ATOM_STRING, 8, 8, QByteArrayLiteral("a\0b\0\0\0\0\0"));
        QCOMPARE(X11Properties::replyValue(header(words), XCB_ATOM_STRING), QByteArrayLiteral("a\0b\0\0\0\0\0"));
        QCOMPARE(X11Properties::replyValue(header(words), utf8String), QByteArray());
    }

    void replyValueCountsInUnitsOfItsFormat() {
        const auto words = reply(XCB_ATOM_CARDINAL, 32, 2, QByteArray(8, '\x01'));
        QCOMPARE(X11Properties::replyValue(header(words), XCB_ATOM_CARDINAL).size(), 8);
    }

    // A client of the display cannot make one, but the server's reply is read as it comes: a count that reaches past
    // the reply, or wraps around in 32 bits, must not make us read beyond it.
    void replyClaimingMoreThanItHoldsHasNoValue() {
        QCOMPARE(X11Properties::replyValue(header(reply(XCB_ATOM_STRING, 8, 9, QByteArray(8, 'x'))), XCB_ATOM_STRING),
                 QByteArray());
        QCOMPARE(X11Properties::replyValue(header(reply(XCB_ATOM_WINDOW, 32, 0x40000001, QByteArray(4, 'x'))),
                                           XCB_ATOM_WINDOW),
                 QByteArray());
        QCOMPARE(X11Properties::replyValue(header(reply(XCB_ATOM_WINDOW, 32, 0xffffffff, QByteArray(4, 'x'))),
                                           XCB_ATOM_WINDOW),
                 QByteArray());
    }

    void windowListDropsAnIncompleteLastWindow() {
        const std::uint32_t listed[] = {0x2a00003, 0x2a00007};
        QByteArray value(reinterpret_cast<const char*>(listed), sizeof listed);
        value.append("\x01\x02", 2);
        QCOMPARE(X11Properties::windows(value), (std::vector<xcb_window_t>{0x2a00003, 0x2a00007}));
        QCOMPARE(X11Properties::firstWindow(value), xcb_window_t(0x2a00003));
        QCOMPARE(X11Properties::firstWindow(QByteArray("\x01\x02\x03", 3)), xcb_window_t(XCB_WINDOW_NONE));
        QCOMPARE(X11Properties::firstCardinal(QByteArray()), 0u);
    }

    void wmClassParts() {
        const X11Properties::WmClass both = X11Properties::wmClass(QByteArrayLiteral("spotify\0Spotify\0"));
        QCOMPARE(both.instance, QStringLiteral("spotify"));
        QCOMPARE(both.windowClass, QStringLiteral("Spotify"));
        const X11Properties::WmClass instanceOnly = X11Properties::wmClass("xterm");
        QCOMPARE(instanceOnly.instance, QStringLiteral("xterm"));
        QCOMPARE(instanceOnly.windowClass, QString());
        QCOMPARE(X11Properties::wmClass("\xe9t\xe9").instance, QStringLiteral("\u00e9t\u00e9"));
    }

    void clientMachine() {
        const QByteArray here = X11Properties::hostLabel("Workstation.example.org");
        QCOMPARE(here, QByteArray("workstation"));
        QVERIFY(X11Properties::isLocalMachine(QByteArrayLiteral("workstation\0"), here));
        QVERIFY(X11Properties::isLocalMachine("WORKSTATION.local", here));
        QVERIFY(X11Properties::isLocalMachine(QByteArrayLiteral("\0\0"), here));
        QVERIFY(!X11Properties::isLocalMachine("farhost.example.org", here));
    }

    // Most hosts have no domain in their name, and clients write WM_CLIENT_MACHINE as gethostname() gives it: such
    // a name is all label, so another host's window is not taken for one of ours.
    void clientMachineWithoutDomain() {
        const QByteArray here = X11Properties::hostLabel("Workstation");
        QCOMPARE(here, QByteArray("workstation"));
        QVERIFY(X11Properties::isLocalMachine(QByteArrayLiteral("workstation\0"), here));
        QVERIFY(X11Properties::isLocalMachine("workstation.example.org", here));
        QVERIFY(!X11Properties::isLocalMachine(QByteArrayLiteral("farhost\0"), here));
        QVERIFY(!X11Properties::isLocalMachine("farhost", X11Properties::hostLabel("workstation.example.org")));
    }
};

QTEST_GUILESS_MAIN(X11PropertiesTest)
#include "tst_x11properties.moc"

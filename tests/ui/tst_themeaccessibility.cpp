#include "tests/ui/ActiveAccessibilityBridge.h"
#include "ui/theme/MaskedTextAccessibility.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)

using namespace tarnwell;

namespace {

// A sign-in row's two fields, the second masked.
const QByteArray fields = R"(
import QtQuick
import QtQuick.Templates as T

Window {
    width: 300; height: 120; visible: true

    Column {
        T.TextField { objectName: "email"; width: 200; height: 30; placeholderText: "Email"; Accessible.name: placeholderText }
        Item {
            width: 200; height: 30
            T.TextField {
                objectName: "password"; anchors.fill: parent
                placeholderText: "Password"; echoMode: TextInput.Password; passwordCharacter: "\u2022"
            }
        }
    }
}
)";

// Warnings as the main page lists them: a banner is made for each one that arrives, in a column shown while there is
// any; none until the test gives the first.
const QByteArray warnings = R"(
import QtQuick
import Tarnwell.Theme

Window {
    id: window
    width: 300; height: 200; visible: true
    property var titles: []

    Column {
        width: 280
        visible: repeater.count > 0

        Repeater {
            id: repeater
            model: window.titles

            WarningBanner {
                required property string modelData
                objectName: "banner"; width: 280
                title: modelData
                message: "Turn on the desktop's accessibility."
                actions: [ WarningBannerAction { label: "Open Settings" } ]
            }
        }
    }
}
)";

// The names of the interface's objects below it, depth first.
QStringList namesBelow(QAccessibleInterface* parent) {
    QStringList names;
    for (int index = 0; index < parent->childCount(); ++index) {
        QAccessibleInterface* child = parent->child(index);
        names.append(child->text(QAccessible::Name));
        names.append(namesBelow(child));
    }
    return names;
}

// The banner of the title among the items below `parent` (a repeater's items are not its QObject children).
QQuickItem* bannerTitled(QQuickItem* parent, const QString& title) {
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == QLatin1String("banner") && child->property("title").toString() == title)
            return child;
        if (QQuickItem* found = bannerTitled(child, title))
            return found;
    }
    return nullptr;
}

// What reached the platform's bridge: each event's type, source and the texts it carries.
struct Delivered {
    QAccessible::Event type;
    QObject* source;
    QStringList texts;
};
std::vector<Delivered> delivered;

void deliver(QAccessibleEvent* event) {
    QStringList texts;
    switch (event->type()) {
    case QAccessible::TextInserted:
        texts.append(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
        break;
    case QAccessible::TextRemoved:
        texts.append(static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved());
        break;
    case QAccessible::TextUpdated:
        texts.append(static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved());
        texts.append(static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
        break;
    case QAccessible::ValueChanged:
        texts.append(static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
        break;
    default:
        break;
    }
    delivered.push_back({event->type(), event->object(), texts});
}

void type(QWindow* window, const char* text) {
    for (; *text; ++text)
        QTest::keyClick(window, *text);
}

bool isMask(const QString& text) {
    return std::ranges::all_of(text, [](QChar character) { return character == QChar(0x2022); });
}

} // namespace

// The theme's controls as assistive technologies meet them, in the program's process: what a screen reader would read
// of a masked text input, every event that goes on to the platform's bridge while the user types into it and the
// program empties it, and a warning banner that appears.
class TestThemeAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void publishesOnePasswordObjectWithTheMaskAsItsText();
    void eventsOfTheFieldCarryOnlyTheMask();
    void warningBannerIsANotificationThatShowsAndReadsItsTexts();

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickWindow> warningWindow_;
    QQuickItem* email_ = nullptr;
    QQuickItem* password_ = nullptr;
};

void TestThemeAccessibility::initTestCase() {
    // Stands in for the platform's bridge, which takes the events the program's handler passes on.
    QAccessible::installUpdateHandler(&deliver);
    installMaskedTextAccessibility();
    if (const QString inactive = testing::activateAccessibilityBridge(); !inactive.isEmpty())
        QSKIP(qPrintable(inactive));
    engine_.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine_);
    component.setData(fields, QUrl());
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window_, qPrintable(component.errorString()));
    email_ = window_->findChild<QQuickItem*>(QStringLiteral("email"));
    password_ = window_->findChild<QQuickItem*>(QStringLiteral("password"));
    QVERIFY(email_ && password_);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestThemeAccessibility::publishesOnePasswordObjectWithTheMaskAsItsText() {
    password_->forceActiveFocus();
    type(window_.get(), "QJXZ");
    QCOMPARE(password_->property("text").toString(), QStringLiteral("QJXZ"));

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(password_);
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QVERIFY(field->state().passwordEdit);
    QVERIFY(field->state().focused);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Password"));
    QCOMPARE(field->text(QAccessible::Value), QString(4, QChar(0x2022)));
    QVERIFY(field->textInterface());
    QCOMPARE(field->textInterface()->text(0, field->textInterface()->characterCount()), QString(4, QChar(0x2022)));
    QCOMPARE(field->textInterface()->cursorPosition(), 4);
    // In the tree: its parent lists it, and the window's tree holds it.
    QAccessibleInterface* parent = field->parent();
    QVERIFY(parent);
    QVERIFY(parent->indexOfChild(field) >= 0);
    QAccessibleInterface* email = QAccessible::queryAccessibleInterface(email_);
    QCOMPARE(email->text(QAccessible::Name), QStringLiteral("Email"));
    QVERIFY(!email->state().passwordEdit);
}

void TestThemeAccessibility::eventsOfTheFieldCarryOnlyTheMask() {
    password_->forceActiveFocus();
    password_->setProperty("text", QString());
    delivered.clear();
    type(window_.get(), "QJXZVKQJ");
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    // The program empties the field after a failed sign-in.
    password_->setProperty("text", QString());

    int textEvents = 0;
    for (const Delivered& event : delivered) {
        for (const QString& text : event.texts)
            QVERIFY2(isMask(text),
                     qPrintable(QStringLiteral("an event of type %1 carries \"%2\"").arg(int(event.type)).arg(text)));
        if (event.source == password_ && !event.texts.isEmpty())
            ++textEvents;
    }
    // The typing was told, as mask characters.
    QVERIFY(textEvents > 0);
}

// A banner appears away from the focus, when a warning arrives: a screen reader presents a notification as it shows,
// by its title, and reads the title and the message inside it, not only its action. The first warning shows the list
// as well; a later one comes into a list already shown.
void TestThemeAccessibility::warningBannerIsANotificationThatShowsAndReadsItsTexts() {
    QQmlComponent component(&engine_);
    component.setData(warnings, QUrl());
    warningWindow_.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(warningWindow_, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(warningWindow_.get()));

    QStringList titles;
    for (const QString& title :
         {QStringLiteral("Web tracking paused for Firefox"), QStringLiteral("Web tracking paused for Chromium")}) {
        delivered.clear();
        titles.append(title);
        warningWindow_->setProperty("titles", titles);
        QQuickItem* banner = bannerTitled(warningWindow_->contentItem(), title);
        QVERIFY2(banner, qPrintable(title));

        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(banner);
        QVERIFY(notification);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), title);
        const QStringList inside = namesBelow(notification);
        QVERIFY2(inside.contains(title), qPrintable(inside.join(u'|')));
        QVERIFY2(inside.contains(QStringLiteral("Turn on the desktop's accessibility.")),
                 qPrintable(inside.join(u'|')));
        QVERIFY2(inside.contains(QStringLiteral("Open Settings")), qPrintable(inside.join(u'|')));
        // The last word on the banner's visibility is that it shows.
        const auto last = std::find_if(delivered.rbegin(), delivered.rend(), [banner](const Delivered& event) {
            return event.source == banner &&
                   (event.type == QAccessible::ObjectShow || event.type == QAccessible::ObjectHide);
        });
        QVERIFY2(last != delivered.rend() && last->type == QAccessible::ObjectShow, qPrintable(title));
    }
}

QTEST_MAIN(TestThemeAccessibility)
#include "tst_themeaccessibility.moc"

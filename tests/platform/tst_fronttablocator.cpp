#include "platform/atspi/FrontTabLocator.h"

#include <QTest>

#include <map>

using namespace tarnwell;

namespace {

using State = AccessibleObjects::State;

constexpr qint64 chromePid = 4101;
constexpr qint64 bravePid = 4202;
constexpr unsigned frameRole = 23;
constexpr unsigned panelRole = 39;

// A browser's accessible tree held in memory in place of the bus, counting the calls a query makes. Objects are named
// by their path; a program is named ":pid".
class TreeOfObjects final : public AccessibleObjects {
public:
    struct Object {
        unsigned role = panelRole;
        QString name;
        QList<State> states;
        QStringList children;
        QString uri;
    };

    TreeOfObjects() : AccessibleObjects(QDBusConnection(QStringLiteral("no bus")), QDeadlineTimer::Forever) {}

    // A browser process with its windows: each window a frame named `title` holding a toolbar of `toolbarSize`
    // buttons and a web view that shows the page at `url`.
    void addBrowser(qint64 pid, const QList<std::pair<QString, QString>>& windows, int toolbarSize = 40) {
        const QString service = QStringLiteral(":%1").arg(pid);
        const QString application = service + QStringLiteral("/root");
        objects_[application] = {};
        applications_.append(application);
        for (const auto& [title, url] : windows) {
            const QString frame = service + QStringLiteral("/frame%1").arg(objects_[application].children.size());
            objects_[application].children.append(frame);
            objects_[frame] = {
                frameRole, title, {}, {frame + QStringLiteral("/toolbar"), frame + QStringLiteral("/view")}, {}};
            objects_[frame + QStringLiteral("/toolbar")] = {};
            for (int button = 0; button < toolbarSize; ++button) {
                const QString path = frame + QStringLiteral("/toolbar/%1").arg(button);
                objects_[frame + QStringLiteral("/toolbar")].children.append(path);
                objects_[path] = {};
            }
            objects_[frame + QStringLiteral("/view")] = {};
            showPage(frame, url);
        }
    }
    // The window's tab switches to a page of its own, which takes the place of the page shown before.
    void showPage(const QString& frame, const QString& url) {
        const QString view = frame + QStringLiteral("/view");
        const QString document = view + QStringLiteral("/page%1").arg(++pages_);
        objects_[view].children = {document};
        objects_[document] = {AccessibleObjects::documentWebRole, {}, {State::showing}, {}, url};
    }
    Object& operator[](const QString& path) { return objects_.at(path); }

    int calls() const { return calls_; }

    QList<AccessibleReference> applications() const override { return references(applications_); }
    qint64 processOf(const QString& service) const override {
        ++calls_;
        return service.mid(1).toLongLong();
    }
    QList<AccessibleReference> children(const AccessibleReference& object) const override {
        return references(find(object).children);
    }
    bool hasState(const AccessibleReference& object, State state) const override {
        return find(object).states.contains(state);
    }
    int indexInParent(const AccessibleReference& object) const override {
        for (const auto& [path, parent] : objects_)
            if (const qsizetype index = parent.children.indexOf(object.path); index >= 0)
                return int(index);
        find(object);
        return -1;
    }
    unsigned role(const AccessibleReference& object) const override { return find(object).role; }
    void touch(const AccessibleReference& object) const override { find(object); }
    QString name(const AccessibleReference& object) const override { return find(object).name; }
    QString documentAttribute(const AccessibleReference& document, const QString&) const override {
        return find(document).uri;
    }

private:
    static QList<AccessibleReference> references(const QStringList& paths) {
        QList<AccessibleReference> found;
        for (const QString& path : paths)
            found.append({path.section(QLatin1Char('/'), 0, 0), path});
        return found;
    }
    const Object& find(const AccessibleReference& object) const {
        ++calls_;
        const auto found = objects_.find(object.path);
        if (found == objects_.end())
            throw AccessibleCallError{AccessibleCallError::Kind::failed};
        return found->second;
    }

    std::map<QString, Object> objects_;
    QStringList applications_;
    int pages_ = 0;
    mutable int calls_ = 0;
};

const QString alphaUrl = QStringLiteral("http://127.0.0.1/alpha");
const QString betaUrl = QStringLiteral("http://localhost/beta");
const QString alphaTitle = QStringLiteral("Alpha - Chromium");
const QString betaTitle = QStringLiteral("Beta - Chromium");

using Result = FrontTabLocator::Result;
using Failure = FrontTabLocator::Failure;

// The URL, or the failure named so that a comparison shows it.
QString text(const Result& result) {
    if (const auto* url = std::get_if<QString>(&result))
        return *url;
    return QStringLiteral("failure %1").arg(int(std::get<Failure>(result)));
}

} // namespace

// Which window's page the locator reads, told by what the desktop says of its front window, on browser trees held in
// memory; and what a query costs once a page was found.
class FrontTabLocatorTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheFrontWindowsPageOnly_data() {
        QTest::addColumn<bool>("secondIsOtherBrowser");
        QTest::addColumn<QString>("activeFrame");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");

        const QString none;
        // A browser on Wayland marks no frame ACTIVE: the title tells its windows apart.
        QTest::newRow("second window of one browser, by its title")
            << false << none << chromePid << betaTitle << text(betaUrl);
        QTest::newRow("first window of one browser, by its title")
            << false << none << chromePid << alphaTitle << text(alphaUrl);
        QTest::newRow("another browser's window, process unknown")
            << true << none << qint64(0) << betaTitle << text(betaUrl);
        // The front window is not on the bus (yet): no other window stands in for it.
        QTest::newRow("no frame has the title")
            << false << none << chromePid << QStringLiteral("Gamma - Chromium") << text(Failure::noWindow);
        // A frame named as the front window, in a process other than the front window's, is not read.
        QTest::newRow("title of another process's window")
            << true << none << chromePid << betaTitle << text(Failure::noWindow);
        QTest::newRow("nothing to tell the window by")
            << true << none << qint64(0) << QString() << text(Failure::noWindow);
        // X11: the browser marks its focused frame, and the desktop gives no title.
        QTest::newRow("ACTIVE frame, no title")
            << false << QStringLiteral(":4101/frame1") << chromePid << QString() << text(betaUrl);
        QTest::newRow("two frames, neither ACTIVE, no title")
            << false << none << chromePid << QString() << text(Failure::noWindow);
        // Before its first key a browser on X11 may mark no frame yet; its pop-ups are frames without a page.
        QTest::newRow("no title, no mark, one frame with a page")
            << false << QStringLiteral("pop-up") << chromePid << QString() << text(alphaUrl);
    }

    void readsTheFrontWindowsPageOnly() {
        QFETCH(bool, secondIsOtherBrowser);
        QFETCH(QString, activeFrame);
        QFETCH(qint64, pid);
        QFETCH(QString, title);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        if (secondIsOtherBrowser) {
            tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}});
            tree.addBrowser(bravePid, {{betaTitle, betaUrl}});
        } else {
            tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {betaTitle, betaUrl}});
        }
        if (activeFrame == QLatin1String("pop-up"))
            tree[QStringLiteral(":4101/frame1/view")].children.clear();
        else if (!activeFrame.isEmpty())
            tree[activeFrame].states.append(State::active);
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {pid, title})), expected);
        // Asked again, from what it found, it answers the same.
        QCOMPARE(text(locator.frontTabUrl(tree, {pid, title})), expected);
    }

    void windowsWithTheSameTitle_data() {
        QTest::addColumn<bool>("secondIsActive");
        QTest::addColumn<QString>("expected");

        QTest::newRow("neither marked") << false << text(Failure::noWindow);
        QTest::newRow("one marked ACTIVE") << true << text(betaUrl);
    }

    void windowsWithTheSameTitle() {
        QFETCH(bool, secondIsActive);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {alphaTitle, betaUrl}});
        if (secondIsActive)
            tree[QStringLiteral(":4101/frame1")].states.append(State::active);
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle})), expected);
    }

    // Raising the other window moves the query to that window's frame; raising the first one back, to the first.
    void followsTheFrontWindowAcrossWindows() {
        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {betaTitle, betaUrl}});
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle})), alphaUrl);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, betaTitle})), betaUrl);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle})), alphaUrl);
    }

    // A poll on the page found before costs a few calls; a tab switch or a navigation in the same window looks only
    // where the window puts its page, never through the whole window again.
    void costOfAQueryAfterTheFirst_data() {
        QTest::addColumn<bool>("switchesTab");
        QTest::addColumn<QString>("newTitle");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("mostCalls");

        QTest::newRow("same page") << false << alphaTitle << alphaUrl << 5;
        QTest::newRow("navigation, the title changes")
            << false << QStringLiteral("Alpha 2 - Chromium") << alphaUrl << 5;
        QTest::newRow("tab switch") << true << betaTitle << betaUrl << 12;
    }

    void costOfAQueryAfterTheFirst() {
        QFETCH(bool, switchesTab);
        QFETCH(QString, newTitle);
        QFETCH(QString, url);
        QFETCH(int, mostCalls);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {betaTitle, betaUrl}}, 200);
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle})), alphaUrl);
        const QString frame = QStringLiteral(":4101/frame0");
        tree[frame].name = newTitle;
        if (switchesTab)
            tree.showPage(frame, url);
        const int before = tree.calls();
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, newTitle})), url);
        QVERIFY2(tree.calls() - before <= mostCalls, qPrintable(QString::number(tree.calls() - before)));
    }
};

QTEST_GUILESS_MAIN(FrontTabLocatorTest)
#include "tst_fronttablocator.moc"

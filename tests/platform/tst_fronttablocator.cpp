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
        // The window has the focus, which the browser marks only once its objects were asked for.
        bool isActiveOnceAsked = false;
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
    StateSet states(const AccessibleReference& object) const override {
        const Object& found = find(object);
        QList<State> states = found.states;
        if (found.isActiveOnceAsked && asked_.contains(object.path))
            states.append(State::active);
        quint64 bits = 0;
        for (const State state : states)
            bits |= quint64(1) << unsigned(state);
        return {quint32(bits), quint32(bits >> 32)};
    }
    int indexInParent(const AccessibleReference& object) const override {
        for (const auto& [path, parent] : objects_)
            if (const qsizetype index = parent.children.indexOf(object.path); index >= 0)
                return int(index);
        find(object);
        return -1;
    }
    unsigned role(const AccessibleReference& object) const override { return find(object).role; }
    void touch(const AccessibleReference& object) const override {
        find(object);
        asked_.insert(object.path);
    }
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
    mutable QSet<QString> asked_;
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
            << false << none << chromePid << QStringLiteral("Gamma - Chromium") << text(Failure::notToldApart);
        // A frame named as the front window, in a process other than the front window's, is not read.
        QTest::newRow("title of another process's window")
            << true << none << chromePid << betaTitle << text(Failure::notToldApart);
        QTest::newRow("nothing to tell the window by")
            << true << none << qint64(0) << QString() << text(Failure::notToldApart);
        // X11: the browser marks its focused frame, and the desktop gives no title.
        QTest::newRow("ACTIVE frame, no title")
            << false << QStringLiteral(":4101/frame1") << chromePid << QString() << text(betaUrl);
        QTest::newRow("two frames, neither ACTIVE, no title")
            << false << none << chromePid << QString() << text(Failure::notToldApart);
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
        QCOMPARE(text(locator.frontTabUrl(tree, {pid, title, {}})), expected);
        // Asked again, from what it found, it answers the same.
        QCOMPARE(text(locator.frontTabUrl(tree, {pid, title, {}})), expected);
    }

    // "No window" only for a browser that has none; a front window without a page has no address.
    void aBrowserWithoutAPageToRead_data() {
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no window at all") << false << text(Failure::noWindow);
        QTest::newRow("the front window shows no page") << true << text(QString());
    }

    void aBrowserWithoutAPageToRead() {
        QFETCH(bool, hasWindow);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, hasWindow ? QList<std::pair<QString, QString>>{{alphaTitle, alphaUrl}}
                                             : QList<std::pair<QString, QString>>{});
        if (hasWindow)
            tree[QStringLiteral(":4101/frame0/view")].children.clear();
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, {}})), expected);
    }

    // The desktop passes the browser's title on as it shows it: KWin collapses white space and numbers a second
    // window of the same caption.
    void matchesTheTitleAsTheDesktopGivesIt_data() {
        QTest::addColumn<QString>("frameName");
        QTest::addColumn<QString>("desktopTitle");
        QTest::addColumn<QString>("expected");

        const QString nbspName = QStringLiteral("Alpha\u00a0page - Chromium");
        QTest::newRow("no-break space made a space")
            << nbspName << QStringLiteral("Alpha page - Chromium") << text(alphaUrl);
        QTest::newRow("no-break space passed on as it is") << nbspName << nbspName << text(alphaUrl);
        QTest::newRow("run of spaces collapsed")
            << QStringLiteral("Alpha   page - Chromium") << QStringLiteral("Alpha page - Chromium") << text(alphaUrl);
        QTest::newRow("KWin's number for a second window of the caption")
            << alphaTitle << alphaTitle + QStringLiteral(" <2>") << text(alphaUrl);
        QTest::newRow("number and no-break space together")
            << nbspName << QStringLiteral("Alpha page - Chromium <13>") << text(alphaUrl);
        QTest::newRow("a number that the page's title holds")
            << QStringLiteral("Alpha <2> - Chromium") << QStringLiteral("Alpha <2> - Chromium") << text(alphaUrl);
        QTest::newRow("another title") << QStringLiteral("Alpha page - Chromium")
                                       << QStringLiteral("Alpha pages - Chromium") << text(Failure::notToldApart);
        QTest::newRow("not KWin's number")
            << alphaTitle << alphaTitle + QStringLiteral(" <two>") << text(Failure::notToldApart);
    }

    void matchesTheTitleAsTheDesktopGivesIt() {
        QFETCH(QString, frameName);
        QFETCH(QString, desktopTitle);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{frameName, alphaUrl}, {betaTitle, betaUrl}});
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, desktopTitle, QStringLiteral("1")})), expected);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, desktopTitle, QStringLiteral("1")})), expected);
    }

    // Two windows whose pages have the same title: the browser's ACTIVE mark alone tells them apart, and without it
    // neither window's page is answered.
    void windowsWithTheSameTitle_data() {
        QTest::addColumn<QString>("desktopTitle");
        QTest::addColumn<bool>("firstIsActive");
        QTest::addColumn<bool>("secondIsActive");
        QTest::addColumn<bool>("isMarkedOnceAsked");
        QTest::addColumn<QString>("expected");

        const QString numbered = alphaTitle + QStringLiteral(" <2>");
        QTest::newRow("neither marked") << alphaTitle << false << false << false << text(Failure::notToldApart);
        QTest::newRow("second marked ACTIVE") << alphaTitle << false << true << false << text(betaUrl);
        QTest::newRow("both marked") << alphaTitle << true << true << false << text(Failure::notToldApart);
        // The browser built neither window's objects yet, and marks the focused one once it is asked for them.
        QTest::newRow("none marked until asked") << alphaTitle << false << false << true << text(betaUrl);
        // KWin numbers the second window's caption; both frames still carry the title itself.
        QTest::newRow("KWin's number, neither marked")
            << numbered << false << false << false << text(Failure::notToldApart);
        QTest::newRow("KWin's number, second marked ACTIVE") << numbered << false << true << false << text(betaUrl);
    }

    void windowsWithTheSameTitle() {
        QFETCH(QString, desktopTitle);
        QFETCH(bool, firstIsActive);
        QFETCH(bool, secondIsActive);
        QFETCH(bool, isMarkedOnceAsked);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {alphaTitle, betaUrl}});
        if (firstIsActive)
            tree[QStringLiteral(":4101/frame0")].states.append(State::active);
        if (secondIsActive)
            tree[QStringLiteral(":4101/frame1")].states.append(State::active);
        tree[QStringLiteral(":4101/frame1")].isActiveOnceAsked = isMarkedOnceAsked;
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, desktopTitle, QStringLiteral("2")})), expected);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, desktopTitle, QStringLiteral("2")})), expected);
    }

    // Raising the other window moves the query to that window's frame; raising the first one back, to the first.
    void followsTheFrontWindowAcrossWindows() {
        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {betaTitle, betaUrl}});
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, QStringLiteral("1")})), alphaUrl);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, betaTitle, QStringLiteral("2")})), betaUrl);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, QStringLiteral("1")})), alphaUrl);
    }

    // The frame found for the front window is read again only while it still stands for the front window: once the
    // second window takes the first one's title and is raised, the first window's page is never answered.
    void theFrameFoundBeforeAfterAWindowOfTheSameTitleIsRaised_data() {
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("secondId");
        QTest::addColumn<QString>("raisedTitle");
        QTest::addColumn<bool>("marksFocus");
        QTest::addColumn<QString>("expected");

        const QString noId;
        // sway and KWin say which window is in front; the browser marks neither.
        QTest::newRow("the desktop names another window")
            << QStringLiteral("1") << QStringLiteral("2") << alphaTitle << false << text(Failure::notToldApart);
        QTest::newRow("KWin names another window and numbers its caption")
            << QStringLiteral("{a}") << QStringLiteral("{b}") << alphaTitle + QStringLiteral(" <2>") << false
            << text(Failure::notToldApart);
        // GNOME names no window; the browser moves its ACTIVE mark to the window raised.
        QTest::newRow("the browser's mark moves") << noId << noId << alphaTitle << true << text(betaUrl);
        QTest::newRow("both: another window, which the browser marks")
            << QStringLiteral("1") << QStringLiteral("2") << alphaTitle << true << text(betaUrl);
    }

    void theFrameFoundBeforeAfterAWindowOfTheSameTitleIsRaised() {
        QFETCH(QString, firstId);
        QFETCH(QString, secondId);
        QFETCH(QString, raisedTitle);
        QFETCH(bool, marksFocus);
        QFETCH(QString, expected);

        TreeOfObjects tree;
        tree.addBrowser(chromePid, {{alphaTitle, alphaUrl}, {betaTitle, betaUrl}});
        const QString first = QStringLiteral(":4101/frame0");
        const QString second = QStringLiteral(":4101/frame1");
        if (marksFocus)
            tree[first].states = {State::active};
        FrontTabLocator locator;
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, firstId})), alphaUrl);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, firstId})), alphaUrl);
        // The second window goes to a page of the same title behind the first, and the user raises it.
        tree[second].name = alphaTitle;
        if (marksFocus) {
            tree[first].states.clear();
            tree[second].states = {State::active};
        }
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, raisedTitle, secondId})), expected);
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, raisedTitle, secondId})), expected);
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
        const QString window = QStringLiteral("1");
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, alphaTitle, window})), alphaUrl);
        const QString frame = QStringLiteral(":4101/frame0");
        tree[frame].name = newTitle;
        if (switchesTab)
            tree.showPage(frame, url);
        const int before = tree.calls();
        QCOMPARE(text(locator.frontTabUrl(tree, {chromePid, newTitle, window})), url);
        QVERIFY2(tree.calls() - before <= mostCalls, qPrintable(QString::number(tree.calls() - before)));
    }
};

QTEST_GUILESS_MAIN(FrontTabLocatorTest)
#include "tst_fronttablocator.moc"

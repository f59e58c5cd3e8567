// Renders the menu-bar window's screens in their main states into PNG files, one per state, for people to look at:
//   tarnwell-window-gallery <output folder>
// It draws offscreen when QT_QPA_PLATFORM=offscreen.

#include "tools/theme-gallery/GalleryOutput.h"
#include "tools/window-gallery/GalleryScene.h"
#include "ui/theme/FontRegistry.h"
#include "ui/theme/SoftwareRendering.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::gallery;

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform keeps no size limits and warns at each change of the window's, which follow its pages; the
// pictures are taken at the window's own size all the same.
void dropOffscreenSizeHintWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    defaultMessageHandler(type, context, message);
}

// Gives the page switches and the rings' animations the time to settle before the picture is taken.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

ApiActivityUploadResponseData daySummary() {
    ApiActivityUploadResponseData summary;
    summary.totalTime = 5 * 3600 + 47 * 60;
    summary.productivityRatio = 0.72;
    summary.lastUpdated = QDateTime::currentDateTime().addSecs(-4 * 60);
    summary.activeHushletsCount = 3;
    summary.scheduledHushletsCount = 1;
    summary.validHabitSuggestionsCount = 2;
    summary.validHushletSuggestionsCount = 3;
    return summary;
}

struct Shot {
    QString name;
    bool signedIn;
    // Runs once the popover is built, before and after it is shown.
    std::function<void(GalleryScene&)> prepare = [](GalleryScene&) {};
    std::function<void(GalleryScene&)> act = [](GalleryScene&) {};
};

void fillSignIn(GalleryScene& scene) {
    scene.popover().loginViewModel()->setUsername(QStringLiteral("ada@example.com"));
    scene.popover().loginViewModel()->setPassword(QStringLiteral("correct horse"));
}

void denyTwoBrowsers(GalleryScene& scene) {
    scene.tracking().stats.apply(daySummary());
    const QDateTime now = QDateTime::currentDateTime();
    scene.tracking().permissions.recordDenied(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"),
                                              now.addSecs(-60));
    scene.tracking().permissions.recordDenied(QStringLiteral("com.brave.Browser"), QStringLiteral("Brave"), now);
}

// Moves the keyboard focus as the Tab key pressed `times` times does.
void pressTab(QQuickWindow& window, int times) {
    window.requestActivate();
    for (int press = 0; press < times; ++press) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &up);
    }
}

// A keyboard walk through a screen: one picture after each Tab, `controls` Tabs in all, so the focus ring is shown
// on every control the screen has and the last Tab brings it back to the first control that Tab reached.
QList<Shot> keyboardWalk(const QString& screen, bool signedIn, const std::function<void(GalleryScene&)>& prepare,
                         const std::function<void(GalleryScene&)>& open, int controls) {
    QList<Shot> walk;
    for (int tabs = 1; tabs <= controls; ++tabs)
        walk.append({QStringLiteral("keyboard-walk-%1-%2").arg(screen).arg(tabs, 2, 10, QLatin1Char('0')), signedIn,
                     prepare, [open, tabs](GalleryScene& scene) {
                         open(scene);
                         pressTab(*scene.window(), tabs);
                     }});
    return walk;
}

void showCategories(GalleryScene& scene) {
    scene.tracking().sensitiveCategories = {
        {QStringLiteral("health"), QStringLiteral("Health & Fitness")},
        {QStringLiteral("dating"), QStringLiteral("Dating")},
        {QStringLiteral("religion"), QStringLiteral("Religion & Spirituality Communities")}};
    scene.tracking().refreshResult = true;
    scene.defaults().setBool(QStringLiteral("ShareUnlistedTime"), false);
    scene.defaults().setString(QStringLiteral("SensitiveCategoryOptIns"), QStringLiteral("health"));
}

const QList<Shot>& shots() {
    static const auto walks = [] {
        const auto stay = [](GalleryScene&) {};
        const auto openSettings = [](GalleryScene& scene) { scene.popover().toggleSettings(); };
        // Sign-in: minimise, quit, e-mail, password, Log In, the two links.
        return keyboardWalk(QStringLiteral("sign-in"), false, fillSignIn, stay, 7) +
               // Main page: settings, account menu, the two warnings' actions, the two tiles, the suggestions.
               keyboardWalk(QStringLiteral("main-page"), true, denyTwoBrowsers, stay, 7) +
               // Settings page: settings, account menu, back, the three category switches, the share switch, the
               // privacy guide's link.
               keyboardWalk(QStringLiteral("settings-page"), true, showCategories, openSettings, 8);
    }();
    static const QList<Shot> list = QList<Shot>{
        {QStringLiteral("sign-in-empty"), false},
        {QStringLiteral("sign-in-filled"), false, fillSignIn},
        {QStringLiteral("sign-in-failed"), false,
         [](GalleryScene& scene) {
             scene.auth().logInFailure = AuthenticationError(AuthenticationError::invalidLoginDetails);
             fillSignIn(scene);
         },
         [](GalleryScene& scene) { scene.popover().loginViewModel()->logIn(); }},
        {QStringLiteral("main-page-no-data"), true},
        {QStringLiteral("main-page-data"), true,
         [](GalleryScene& scene) { scene.tracking().stats.apply(daySummary()); }},
        {QStringLiteral("main-page-not-authenticated"), true,
         [](GalleryScene& scene) {
             scene.tracking().stats.apply(daySummary());
             scene.tracking().stats.setConnectionStatus(
                 ConnectionStatus::failing({APIFailureReason::notAuthenticated}));
         }},
        {QStringLiteral("main-page-browser-warnings"), true, denyTwoBrowsers},
        {QStringLiteral("main-page-browser-warnings-accessibility-on"), true, denyTwoBrowsers,
         [](GalleryScene& scene) { scene.popover().mainPage()->openAutomationSettings(); }},
        {QStringLiteral("main-page-browser-warnings-no-accessibility-bus"), true,
         [](GalleryScene& scene) {
             scene.accessibility().state.reset();
             denyTwoBrowsers(scene);
         },
         [](GalleryScene& scene) { scene.popover().mainPage()->openAutomationSettings(); }},
        {QStringLiteral("account-menu-without-tray"), true, [](GalleryScene& scene) { scene.offerUpdateCommand(); },
         [](GalleryScene& scene) {
             QMetaObject::invokeMethod(scene.window()->findChild<QObject*>(QStringLiteral("accountMenu")), "open");
         }},
        {QStringLiteral("settings-page-no-categories"), true,
         [](GalleryScene& scene) { scene.defaults().setBool(QStringLiteral("ShareUnlistedTime"), true); },
         [](GalleryScene& scene) { scene.popover().toggleSettings(); }},
        {QStringLiteral("settings-page-categories"), true, showCategories,
         [](GalleryScene& scene) { scene.popover().toggleSettings(); }},
    } + walks;
    return list;
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawn as the program draws them.
    useSoftwareRendering();
    defaultMessageHandler = qInstallMessageHandler(dropOffscreenSizeHintWarning);
    QGuiApplication app(argc, argv);
    const std::optional<QDir> output = tarnwell::gallery::galleryOutputFolder(argc, argv);
    if (!output)
        return 2;
    FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    for (const Shot& shot : shots()) {
        GalleryScene scene(shot.signedIn);
        shot.prepare(scene);
        QQuickWindow* window = scene.show(engine);
        if (!window)
            return 1;
        shot.act(scene);
        settle();
        const QString path = output->filePath(shot.name + QStringLiteral(".png"));
        if (!window->grabWindow().save(path)) {
            qCritical("cannot write %s", qPrintable(path));
            return 1;
        }
        qInfo("%s", qPrintable(path));
    }
    return 0;
}

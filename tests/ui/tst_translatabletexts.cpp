#include "tests/ui/MenuBarExtraDoubles.h"

#include <QAction>
#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Translates every text that asks for a translation into the text in brackets, so a text shown without the brackets
// was never marked for translation.
class BracketingTranslator final : public QTranslator {
public:
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }
};

bool isTranslated(const QString& text) {
    return text.startsWith(u'[') && text.endsWith(u']');
}

// Every text that the objects below `root` (the root included) show or speak, with the object's name; outside
// values (the version) are left out by name.
QList<std::pair<QString, QString>> shownTexts(QObject& root, const QStringList& outsideValues) {
    QList<std::pair<QString, QString>> texts;
    QList<QObject*> objects = root.findChildren<QObject*>();
    objects.prepend(&root);
    for (QObject* object : objects) {
        if (outsideValues.contains(object->objectName()))
            continue;
        const QString text = object->property("text").toString();
        if (!text.isEmpty())
            texts.append({object->objectName(), text});
    }
    return texts;
}

} // namespace

// The window's own texts and the application menu are all marked for translation, on every screen: no text stays in
// English where the others are translated.
class TranslatableTextsTest : public QObject {
    Q_OBJECT

    MenuBarExtraDoubles doubles_;
    BracketingTranslator translator_;

private slots:
    void initTestCase() { QVERIFY(QCoreApplication::installTranslator(&translator_)); }

    void settingsPageBannerAndMenusAreMarkedForTranslation() {
        doubles_.account->setSignedIn(true);
        const auto scene = doubles_.makeScene();
        QVERIFY(scene->window());
        auto* popover = scene->window()->property("viewModel").value<MenuBarViewModel*>();
        popover->toggleSettings();
        QQuickItem* settingsPage = nullptr;
        QTRY_VERIFY((settingsPage = scene->window()->findChild<QQuickItem*>(QStringLiteral("settingsPage"))));
        auto* banner = scene->window()->findChild<QQuickItem*>(QStringLiteral("banner"));
        QVERIFY(banner);

        QList<std::pair<QString, QString>> texts = shownTexts(*settingsPage, {});
        texts += shownTexts(*banner, {QStringLiteral("Menu Version Label")});
        for (QAction* action : scene->menu().actions())
            if (!action->isSeparator())
                texts.append({QStringLiteral("tray menu"), action->text()});
        // The walk reaches each of the places: the page, the tooltip, the account menu, the tray menu.
        for (const char* expected : {"[Learn more]", "[Settings]", "[Log Out]", "[Quit]", "[Check for Updates\u2026]"})
            QVERIFY2(std::ranges::any_of(
                         texts, [&](const auto& shown) { return shown.second == QString::fromUtf8(expected); }),
                     expected);
        for (const auto& [name, text] : std::as_const(texts))
            QVERIFY2(isTranslated(text), qPrintable(name + QStringLiteral(": ") + text));
    }
};

QTEST_MAIN(TranslatableTextsTest)
#include "tst_translatabletexts.moc"

#pragma once

#include "platform/atspi/AtspiScriptLibrary.h"
#include "tests/e2e/DesktopUser.h"
#include "tracking/web/WebAppleScriptGenerator.h"

#include <QTest>

#include <memory>

namespace tarnwell::testing {

// The front tab's query as tracking runs it against a real browser, for the front window a workspace reports, and
// what the browser tests expect of its answers. Test thread only.

inline const QString noWindowAnswer = QStringLiteral("error %1").arg(AtspiScriptLibrary::noSuchWindowErrorNumber);

// The browser's front-tab query, which reads the front window from `frontmost` each time it runs.
inline std::shared_ptr<ScriptLibraryProtocol> frontTabQuery(std::shared_ptr<const FrontmostProcess> frontmost,
                                                            const QString& browser) {
    return AtspiScriptLibrary::scriptType(std::move(frontmost))(WebAppleScriptGenerator::script(browser));
}

// What a query answered: the page's URL, or "error <number>".
inline QString answerOf(const std::shared_ptr<ScriptLibraryProtocol>& query) {
    std::optional<ScriptErrorInfo> errorInfo;
    const auto reply = query->execute(errorInfo);
    if (errorInfo)
        return QStringLiteral("error %1").arg(errorInfo->errorNumber.value_or(0));
    return reply ? reply->stringValue().value_or(QString()) : QString();
}

// The query answers `page` once the browser has built the window's objects (until then it answers no window, or no
// page), and never `otherPage` (the page of a window behind it, or of the tab left) on the way.
inline void expectPage(const std::shared_ptr<ScriptLibraryProtocol>& query, const QString& page,
                       const QString& otherPage) {
    QString answer;
    QTRY_VERIFY_WITH_TIMEOUT(!(answer = answerOf(query)).isEmpty() && answer != noWindowAnswer, patience);
    QVERIFY2(answer != otherPage, "the page that is not in front");
    QCOMPARE(answer, page);
}

// A few queries in a row each answer `page` or no page (the empty text, which ends the web session in progress), and
// never `otherPage`, the page of the window behind.
inline void expectPageOrNone(const std::shared_ptr<ScriptLibraryProtocol>& query, const QString& page,
                             const QString& otherPage) {
    for (int run = 0; run < 5; ++run) {
        const QString answer = answerOf(query);
        QVERIFY2(answer != otherPage, "the page of the window behind");
        QVERIFY2(answer == page || answer.isEmpty(), qPrintable(answer));
    }
}

} // namespace tarnwell::testing

#include "tracking/errors/ScriptErrors.h"

#include "tracking/web/WebAppleScriptGenerator.h"

namespace tarnwell {

QString ScriptInitializeError::domain() const {
    return QStringLiteral("ScriptInitializeError");
}

QVariantMap ScriptError::errorUserInfo() const {
    QVariantMap info{
        {QStringLiteral("Browser"), browser},
        {QStringLiteral("Script"), WebAppleScriptGenerator::script(browser)},
    };
    if (errorNumber)
        info.insert(QStringLiteral("AppleScript Error Number"), *errorNumber);
    if (errorRange)
        info.insert(QStringLiteral("AppleScript Error Range"),
                    QStringLiteral("{%1, %2}").arg(errorRange->location).arg(errorRange->length));
    return info;
}

QString ScriptCompileError::domain() const {
    return QStringLiteral("ScriptCompileError");
}

QString ScriptExecutionError::domain() const {
    return QStringLiteral("ScriptExecutionError");
}

} // namespace tarnwell

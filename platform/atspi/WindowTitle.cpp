#include "platform/atspi/WindowTitle.h"

#include <QRegularExpression>

namespace tarnwell {

WindowTitle::WindowTitle(const QString& title) : shown_(title.simplified()) {
    static const QRegularExpression copyNumber(QStringLiteral(" <[0-9]+>$"));
    if (const QRegularExpressionMatch number = copyNumber.match(shown_); number.hasMatch())
        unnumbered_ = shown_.left(number.capturedStart());
}

bool WindowTitle::isNameOf(const QString& frameName) const {
    return frameName.simplified() == shown_;
}

bool WindowTitle::isNumberedCopyOf(const QString& frameName) const {
    return !unnumbered_.isEmpty() && frameName.simplified() == unnumbered_;
}

} // namespace tarnwell

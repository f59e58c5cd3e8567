/*
 * Answers accessibility questions about a Qt Quick text input by reading its QML properties by
 * name and calling its invokable select, deselect and positionToRectangle methods. Every text
 * answer passes through shownText(), which substitutes the mask while the echo mode hides input.
 * Word, sentence and line queries on a masked input collapse to one whole-text item. The input is
 * held by a QPointer, so each method checks it for null once the item is gone. The input has no
 * accessible children, and parent() walks up the item tree.
 */
#include "ui/theme/TextInputAccessible.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>

namespace tarnwell {

namespace {

// TextInput.Normal: the one echo mode that shows what is typed.
constexpr int normalEchoMode = 0;

// The value of an attached Accessible property that the input's QML gives it; empty when it gives none.
QString accessibleProperty(QQuickItem* input, const char* name) {
    // Resolves the attached property, for example "Accessible.name", in the input's own QML
    // context.
    const QQmlProperty property(input, QStringLiteral("Accessible.") + QLatin1String(name), qmlContext(input));
    return property.isValid() ? property.read().toString() : QString();
}

} // namespace

TextInputAccessible::TextInputAccessible(QQuickItem* input) : input_(input) {}

bool TextInputAccessible::isTextInput(const QObject* object) {
    return object && object->inherits("QQuickTextInput");
}

bool TextInputAccessible::isMaskedInput(const QObject* object) {
    if (!isTextInput(object))
        return false;
    const QVariant echoMode = object->property("echoMode");
    // Password, NoEcho and PasswordEchoOnEdit all count as masked. An object without an echoMode
    // property gives an invalid variant and counts as unmasked.
    return echoMode.isValid() && echoMode.toInt() != normalEchoMode;
}

QChar TextInputAccessible::maskCharacter(const QObject* input) {
    const QString mask = input->property("passwordCharacter").toString();
    // An empty passwordCharacter falls back to a bullet; only the first character of a longer one
    // is used.
    return mask.isEmpty() ? QChar(u'\u2022') : mask.front();
}

QString TextInputAccessible::maskedText(const QObject* input) {
    // Counted from the text the input shows, whose last character some platforms leave in clear for a moment: the
    // mask is made here, whatever the input shows.
    return QString(input->property("displayText").toString().size(), maskCharacter(input));
}

bool TextInputAccessible::isValid() const {
    return !input_.isNull();
}

QObject* TextInputAccessible::object() const {
    return input_;
}

QWindow* TextInputAccessible::window() const {
    return input_ ? input_->window() : nullptr;
}

QAccessibleInterface* TextInputAccessible::childAt(int, int) const {
    return nullptr;
}

// The nearest item above that lists the input among its accessible children: items without an accessible face of
// their own are passed through, as Qt Quick passes them when it lists the children.
QAccessibleInterface* TextInputAccessible::parent() const {
    if (!input_)
        return nullptr;
    QQuickWindow* window = input_->window();
    for (QQuickItem* above = input_->parentItem(); above; above = above->parentItem()) {
        // The window's content item ends the walk, and the window's interface answers as the
        // parent.
        if (window && above == window->contentItem())
            return QAccessible::queryAccessibleInterface(window);
        QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(above);
        // Only an ancestor that actually lists this interface among its children is taken, so
        // items skipped by Qt Quick are skipped here too.
        if (candidate && candidate->indexOfChild(this) >= 0)
            return candidate;
    }
    // No ancestor claimed the input, as when it is not in a window.
    return nullptr;
}

QAccessibleInterface* TextInputAccessible::child(int) const {
    return nullptr;
}

int TextInputAccessible::childCount() const {
    return 0;
}

int TextInputAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QString TextInputAccessible::text(QAccessible::Text type) const {
    if (!input_)
        return {};
    switch (type) {
    case QAccessible::Name: {
        // Named as it shows itself while empty, unless its QML names it.
        const QString name = accessibleProperty(input_, "name");
        return name.isEmpty() ? input_->property("placeholderText").toString() : name;
    }
    case QAccessible::Description:
        return accessibleProperty(input_, "description");
    case QAccessible::Value:
        return shownText();
    default:
        return {};
    }
}

void TextInputAccessible::setText(QAccessible::Text, const QString&) {}

QRect TextInputAccessible::rect() const {
    if (!input_ || !input_->window() || !input_->isVisible())
        return {};
    // The rectangle is in screen coordinates, rounded outward: top-left (10.5, 20.25) with size
    // 100 x 30.2 gives QRect(10, 20, 101, 31).
    return QRectF(input_->mapToGlobal(QPointF(0, 0)), input_->size()).toAlignedRect();
}

QAccessible::Role TextInputAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State TextInputAccessible::state() const {
    QAccessible::State state;
    if (!input_) {
        state.invalid = true;
        return state;
    }
    state.passwordEdit = isMaskedInput(input_);
    state.editable = !input_->property("readOnly").toBool();
    state.selectableText = true;
    state.focusable = true;
    state.focused = input_->hasActiveFocus();
    state.disabled = !input_->isEnabled();
    // It is invisible if the item is hidden or its window is missing or hidden.
    state.invisible = !input_->isVisible() || !input_->window() || !input_->window()->isVisible();
    return state;
}

void* TextInputAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Only the text interface is offered, so editing requests through other interfaces get null.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
}

void TextInputAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // Only one selection exists. The outputs are zeroed first, so any other index or a deleted
    // input reads 0..0.
    if (selectionIndex == 0 && input_) {
        *startOffset = input_->property("selectionStart").toInt();
        *endOffset = input_->property("selectionEnd").toInt();
    }
}

int TextInputAccessible::selectionCount() const {
    if (!input_)
        return 0;
    // Equal ends mean a bare cursor, which is not counted as a selection.
    return input_->property("selectionStart").toInt() != input_->property("selectionEnd").toInt() ? 1 : 0;
}

void TextInputAccessible::addSelection(int startOffset, int endOffset) {
    // A text input holds one selection, so adding one replaces whatever is selected.
    setSelection(0, startOffset, endOffset);
}

void TextInputAccessible::removeSelection(int) {
    if (input_)
        QMetaObject::invokeMethod(input_, "deselect");
}

void TextInputAccessible::setSelection(int, int startOffset, int endOffset) {
    if (input_)
        QMetaObject::invokeMethod(input_, "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int TextInputAccessible::cursorPosition() const {
    return input_ ? input_->property("cursorPosition").toInt() : 0;
}

void TextInputAccessible::setCursorPosition(int position) {
    if (input_)
        input_->setProperty("cursorPosition", position);
}

QString TextInputAccessible::text(int startOffset, int endOffset) const {
    if (!input_)
        return {};
    // Offsets index the shown text, so a masked input yields mask characters. A negative end runs
    // to the end: "hello" with 1..3 gives "el".
    return shownText().mid(startOffset, endOffset < 0 ? -1 : endOffset - startOffset);
}

int TextInputAccessible::characterCount() const {
    return input_ ? int(shownText().size()) : 0;
}

QString TextInputAccessible::shownText() const {
    // Callers check input_ first, because the unmasked branch reads from it directly.
    return isMaskedInput(input_) ? maskedText(input_) : input_->property("text").toString();
}

QRect TextInputAccessible::characterRect(int offset) const {
    if (!input_)
        return {};
    QRectF bounds;
    // positionToRectangle gives the character's box in item coordinates, which is then mapped to
    // the screen. If the call fails, the box stays empty.
    QMetaObject::invokeMethod(input_, "positionToRectangle", Q_RETURN_ARG(QRectF, bounds), Q_ARG(int, offset));
    return QRectF(input_->mapToGlobal(bounds.topLeft()), bounds.size()).toAlignedRect();
}

int TextInputAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

void TextInputAccessible::scrollToSubstring(int, int) {}

QString TextInputAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

TextItems TextInputAccessible::itemsOf(QAccessible::TextBoundaryType boundaryType) const {
    const bool masked = isMaskedInput(input_);
    // Characters stay countable, but every larger boundary becomes NoBoundary for a masked input.
    return TextItems(shownText(), masked && boundaryType != QAccessible::CharBoundary ? QAccessible::NoBoundary
                                                                                      : boundaryType);
}

QString TextInputAccessible::textOf(TextItems::Range range, int* startOffset, int* endOffset) const {
    *startOffset = range.start;
    *endOffset = range.end;
    // A negative start means no item: the text is empty and the offsets are passed on unchanged.
    return range.start < 0 ? QString() : shownText().mid(range.start, range.end - range.start);
}

QString TextInputAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const {
    // Without an input, a default range still goes through textOf so both out-offsets get written.
    if (!input_)
        return textOf({}, startOffset, endOffset);
    return textOf(itemsOf(boundaryType).before(offset), startOffset, endOffset);
}

QString TextInputAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    if (!input_)
        return textOf({}, startOffset, endOffset);
    return textOf(itemsOf(boundaryType).at(offset), startOffset, endOffset);
}

QString TextInputAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
    if (!input_)
        return textOf({}, startOffset, endOffset);
    return textOf(itemsOf(boundaryType).after(offset), startOffset, endOffset);
}

} // namespace tarnwell

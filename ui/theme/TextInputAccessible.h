#pragma once

#include "ui/theme/TextItems.h"

#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

namespace tarnwell {

// A text input (a TextInput or TextField) as assistive technologies meet it: an editable text named by its
// Accessible.name or else its placeholder. While its echo mode hides what is typed (a password field) it is of the
// password kind and its text is one mask character for each character typed: what was typed is never read through
// it, as any program of the desktop session may read the accessibility bus. The echo mode is read at each question,
// since a field is published before its QML has set it.
class TextInputAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    explicit TextInputAccessible(QQuickItem* input);

    static bool isTextInput(const QObject* object);
    // Whether the object is a text input that hides what is typed.
    static bool isMaskedInput(const QObject* object);
    // The character the input shows for each character typed.
    static QChar maskCharacter(const QObject* input);
    // The text the input shows: one mask character for each character of its text.
    static QString maskedText(const QObject* input);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    // The character, word, sentence or line around an offset, of the text a reader may have: for a masked input every
    // item but the character is the whole mask, so no answer tells where the typed text has its spaces.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;

private:
    // The text as a reader may have it: the mask while the echo mode hides what is typed.
    QString shownText() const;
    // The items of the kind that the shown text falls into.
    TextItems itemsOf(QAccessible::TextBoundaryType boundaryType) const;
    QString textOf(TextItems::Range range, int* startOffset, int* endOffset) const;

    QPointer<QQuickItem> input_;
};

} // namespace tarnwell

#pragma once

#include <QAccessible>
#include <QString>

#include <vector>

namespace tarnwell {

// The items of one kind (characters, words, sentences, lines) that a text falls into, as assistive technologies ask
// for them around an offset: the item at it, the one before and the one after. Each item runs from its start to the
// start of the next, so the items cover the text without gaps: a word holds the spaces and signs that follow it, and
// text before the first word belongs to the first. A single-line input holds one line. Offset -1 stands for the end
// of the text. Every answer is found in one pass over the text, whatever it holds.
class TextItems {
public:
    // A range of offsets; {-1, -1} answers an offset outside the text.
    struct Range {
        int start = -1;
        int end = -1;
        bool operator==(const Range&) const = default;
    };

    TextItems(const QString& text, QAccessible::TextBoundaryType boundary);

    // The item that holds the offset. At the end of the text, the last item; but the character there is the empty one.
    Range at(int offset) const;
    // The item that ends where the item at the offset starts; empty at the start of the text.
    Range before(int offset) const;
    // The item that starts where the item at the offset ends; empty at the end of the text.
    Range after(int offset) const;

private:
    int length() const { return bounds_.back(); }

    bool isCharacters_;
    // Where the items start, then the end of the text: never empty, the first 0.
    std::vector<int> bounds_;
};

} // namespace tarnwell

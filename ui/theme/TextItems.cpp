#include "ui/theme/TextItems.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tarnwell {

namespace {

// Where the items of the kind start, from the text's second character on. A word starts a word item; the signs and
// spaces between words are no item of their own. Characters and sentences start at each of their boundaries.
std::vector<int> itemStarts(const QString& text, QAccessible::TextBoundaryType boundary) {
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundary) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        // A line, a paragraph or the whole: one item.
        return {};
    }
    std::vector<int> starts;
    QTextBoundaryFinder finder(type, text);
    // Each step moves forward, and it stops at the end: the loop ends whatever the text.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        if (type != QTextBoundaryFinder::Word || finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
            starts.push_back(int(at));
    }
    return starts;
}

} // namespace

TextItems::TextItems(const QString& text, QAccessible::TextBoundaryType boundary)
    : isCharacters_(boundary == QAccessible::CharBoundary) {
    bounds_.push_back(0);
    if (text.isEmpty())
        return;
    const std::vector<int> starts = itemStarts(text, boundary);
    bounds_.insert(bounds_.end(), starts.begin(), starts.end());
    bounds_.push_back(int(text.size()));
}

TextItems::Range TextItems::at(int offset) const {
    if (offset == -1)
        offset = length();
    if (offset < 0 || offset > length())
        return {};
    if (offset == length() && (isCharacters_ || length() == 0))
        return {offset, offset};
    // The last start at or before the offset; the end of the text counts as inside the last item.
    const auto next = std::upper_bound(bounds_.begin(), bounds_.end() - 1, offset);
    return {*(next - 1), *next};
}

TextItems::Range TextItems::before(int offset) const {
    const Range current = at(offset);
    if (current.start <= 0)
        return current.start < 0 ? current : Range{0, 0};
    const auto start = std::lower_bound(bounds_.begin(), bounds_.end(), current.start);
    return {*(start - 1), current.start};
}

TextItems::Range TextItems::after(int offset) const {
    const Range current = at(offset);
    if (current.start < 0 || current.end == length())
        return current.start < 0 ? current : Range{length(), length()};
    const auto end = std::upper_bound(bounds_.begin(), bounds_.end(), current.end);
    return {current.end, *end};
}

} // namespace tarnwell

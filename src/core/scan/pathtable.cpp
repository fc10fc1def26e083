/*
 * Stores folder paths as nodes that hold a parent index and a slice of one shared character
 * buffer, with entries mapping to nodes. Nodes are only appended and a parent must already exist,
 * so each parent index is lower than its child's. Texts are rebuilt by walking parent links, and
 * prefix queries make one forward pass that passes each parent's state down to its children.
 * TFolderTexts puts a small cache in front of a table.
 */
#include "core/scan/pathtable.h"

#include <algorithm>
#include <stdexcept>

namespace kestrix {

TPathTable::TPathTable(std::initializer_list<QString> folders) {
    *this = folders;
}

TPathTable& TPathTable::operator=(std::initializer_list<QString> folders) {
    clear();
    for (const QString& folder : folders)
        push_back(folder);
    return *this;
}

QString TPathTable::at(std::size_t i) const {
    if (i >= FEntries.size())
        throw std::out_of_range("path index outside the path table");
    return (*this)[i];
}

// A parent index at or past the end throws, which keeps parents ahead of their children; any
// negative parent is stored as -1. The piece goes onto the end of FChars, and Start records where.
std::int32_t TPathTable::AddNode(std::int32_t parent, QStringView piece) {
    if (parent >= static_cast<std::int32_t>(FNodes.size()))
        throw std::out_of_range("parent outside the path table");
    FNodes.push_back({std::max(parent, -1), static_cast<std::int32_t>(piece.size()), FChars.size()});
    FChars += piece;
    return static_cast<std::int32_t>(FNodes.size()) - 1;
}

// The same node may become an entry more than once; IndexOf then reports the first.
std::int32_t TPathTable::AddEntry(std::int32_t node) {
    if (node < 0 || node >= static_cast<std::int32_t>(FNodes.size()))
        throw std::out_of_range("node outside the path table");
    FEntries.push_back(node);
    return static_cast<std::int32_t>(FEntries.size()) - 1;
}

// Measured first, then filled from the end: one allocation, no list of the pieces.
QString TPathTable::NodeText(std::int32_t node) const {
    qsizetype length = 0;
    for (std::int32_t n = node; n >= 0; n = FNodes[static_cast<std::size_t>(n)].Parent)
        length += FNodes[static_cast<std::size_t>(n)].Length;
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data() + length;
    // Copies each piece just before the previous one: for root "/home/" with child "a/", the
    // length is 8, so "a/" lands at 6–7 and "/home/" at 0–5.
    for (std::int32_t n = node; n >= 0; n = FNodes[static_cast<std::size_t>(n)].Parent) {
        const TNode& t = FNodes[static_cast<std::size_t>(n)];
        out -= t.Length;
        std::copy_n(FChars.constData() + t.Start, t.Length, out);
    }
    return text;
}

// Parents come before their children, so one pass in node order sees each parent's state first.
std::vector<qsizetype> TPathTable::PrefixStates(const QString& prefix) const {
    std::vector<qsizetype> states(FNodes.size(), Differ);
    const QStringView whole(prefix);
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        const TNode& t = FNodes[i];
        // A root starts with 0 prefix characters matched; otherwise it inherits the parent's
        // state: Differ, Match, Equal, or the count of prefix characters matched so far.
        const qsizetype above = t.Parent < 0 ? 0 : states[static_cast<std::size_t>(t.Parent)];
        if (above == Differ || above == Match || above == Equal) {
            states[i] = above == Differ ? Differ : Match;
            continue;
        }
        const QStringView piece(FChars.constData() + t.Start, t.Length);
        // Example, prefix "/home/a/": root "/home/" matches 6, so its state is 6; child "a/"
        // reaches 8, Equal; child "b/" is Differ; anything below "a/" is Match. With an empty
        // prefix every non-empty root is Match.
        const qsizetype common = std::min(piece.size(), whole.size() - above);
        if (piece.first(common) != whole.sliced(above, common))
            states[i] = Differ;
        else if (above + piece.size() == whole.size())
            states[i] = Equal;
        else
            states[i] = above + piece.size() > whole.size() ? Match : above + piece.size();
    }
    return states;
}

std::int32_t TPathTable::IndexOf(const QString& folder) const {
    const std::vector<qsizetype> states = PrefixStates(folder);
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (states[static_cast<std::size_t>(FEntries[i])] == Equal)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<char> TPathTable::EntriesStartingWith(const QString& prefix) const {
    const std::vector<qsizetype> states = PrefixStates(prefix);
    std::vector<char> starts(FEntries.size(), 0);
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const qsizetype s = states[static_cast<std::size_t>(FEntries[i])];
        starts[i] = s == Match || s == Equal ? 1 : 0;
    }
    return starts;
}

void TPathTable::reserve(std::size_t entries) {
    FEntries.reserve(entries);
    FNodes.reserve(entries);
}

void TPathTable::shrink_to_fit() {
    FEntries.shrink_to_fit();
    FNodes.shrink_to_fit();
    FChars.squeeze();
}

void TPathTable::clear() {
    FEntries.clear();
    FNodes.clear();
    FChars.clear();
}

void TPathTable::swap(TPathTable& other) noexcept {
    FNodes.swap(other.FNodes);
    FEntries.swap(other.FEntries);
    FChars.swap(other.FChars);
}

const QString& TFolderTexts::operator[](std::int32_t pathInd) {
    // Direct-mapped: indexes 3 and 67 share slot 3, so asking for 67 replaces 3's text, and a
    // reference returned for 3 then shows 67's. A miss goes through at(), so an index outside the
    // table throws.
    const std::size_t slot = static_cast<std::size_t>(pathInd) % Slots;
    if (FKeys[slot] != pathInd) {
        FTexts[slot] = FTable.at(static_cast<std::size_t>(pathInd));
        FKeys[slot] = pathInd;
    }
    return FTexts[slot];
}

} // namespace kestrix

#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <QString>
#include <vector>

namespace kestrix {

// The folders of a search, each held once. A folder is a node: its parent's node and the piece of
// text it adds (a name with its trailing "/"), or, without a parent, its whole text (a root, a
// folder of a list file). Entries are the nodes that hold files; folders between them are nodes
// only. A tree of any depth then costs memory linear in its folders, where whole paths cost the
// square of the depth. Texts are built on demand: a loop over many rows builds each folder once
// (see TFolderTexts), never per comparison.
class TPathTable {
public:
    TPathTable() = default;
    TPathTable(std::initializer_list<QString> folders);
    TPathTable& operator=(std::initializer_list<QString> folders);

    std::size_t size() const { return FEntries.size(); }
    bool empty() const { return FEntries.empty(); }
    // The text of entry i (trailing "/" included).
    QString operator[](std::size_t i) const { return NodeText(FEntries[i]); }
    // As operator[], throwing std::out_of_range for an index outside the table.
    QString at(std::size_t i) const;

    // A node below parent (-1: a node of its own whole text), not an entry; returns the node.
    std::int32_t AddNode(std::int32_t parent, QStringView piece);
    // Makes node an entry; returns the entry's index.
    std::int32_t AddEntry(std::int32_t node);
    // An entry of its whole text.
    void push_back(const QString& folder) { AddEntry(AddNode(-1, folder)); }

    std::int32_t NodeOf(std::size_t entry) const { return FEntries[entry]; }
    std::int32_t ParentOf(std::int32_t node) const { return FNodes[static_cast<std::size_t>(node)].Parent; }
    QString NodeText(std::int32_t node) const;

    // The first entry whose text is folder, -1 when none.
    std::int32_t IndexOf(const QString& folder) const;
    // Per entry, whether its text starts with prefix; found along the parent links, each node's
    // piece compared at most once.
    std::vector<char> EntriesStartingWith(const QString& prefix) const;

    // Characters held for all nodes: linear in the folders however deep they lie.
    qsizetype StoredChars() const { return FChars.size(); }
    std::size_t NodeCount() const { return FNodes.size(); }

    void reserve(std::size_t entries);
    void shrink_to_fit();
    void clear();
    void swap(TPathTable& other) noexcept;

private:
    struct TNode {
        std::int32_t Parent = -1;
        std::int32_t Length = 0;
        qsizetype Start = 0; // in FChars
    };
    // Per node: whether its text starts with prefix (Match), is a shorter part of it (≥ 0: its
    // length), equals it (Equal) or departs from it (Differ).
    enum : qsizetype { Differ = -1, Match = -2, Equal = -3 };
    std::vector<qsizetype> PrefixStates(const QString& prefix) const;

    std::vector<TNode> FNodes;
    std::vector<std::int32_t> FEntries; // entry → node
    QString FChars;                     // every node's piece, one after another
};

// Folder texts of a table for a loop over many rows: each text built once while its slot holds it.
class TFolderTexts {
public:
    explicit TFolderTexts(const TPathTable& table) : FTable(table) { FKeys.fill(-1); }
    const QString& operator[](std::int32_t pathInd);

private:
    static constexpr std::size_t Slots = 64;
    const TPathTable& FTable;
    std::array<std::int32_t, Slots> FKeys;
    std::array<QString, Slots> FTexts;
};

} // namespace kestrix

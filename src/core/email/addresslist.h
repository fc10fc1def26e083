#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kestrix::email {

struct TMailAddress {
    QString Name;    // the display name (or the comment of an old "addr (Name)" form), decoded
    QString Address; // local@domain as written
};

// The mailboxes of an address header (From, To, Cc ...), groups flattened, in their order. One
// pass without recursion: nesting in a hostile header costs nothing. A display name that is not
// valid UTF-8 reads as Latin-1, so the mailbox is kept.
std::vector<TMailAddress> ParseAddressList(QByteArrayView raw);

// Watches a message's bytes for address headers whose groups or comments nest deeper than a
// mail parser's recursion can take, in any header block (embedded messages too). Fed in pieces.
class TNestingGuard {
public:
    static constexpr int MaxDepth = 32;
    void Feed(QByteArrayView bytes);
    bool Exceeded() const { return FExceeded; }

private:
    // line: the first bytes of a line, up to its first colon when colonFollows. True when the line
    // opens an address header.
    bool StartLine(QByteArrayView line, bool colonFollows);
    void Scan(QByteArrayView bytes);

    QByteArray FLineStart; // the first bytes of the current line, until its kind is known
    bool FAtLineStart = true;
    bool FLineKnown = false;
    bool FInAddress = false; // the current line belongs to an address header
    bool FQuoted = false;
    bool FEscaped = false;
    int FComment = 0;
    int FGroups = 0;
    bool FExceeded = false;
};

} // namespace kestrix::email

#include "core/email/addresslist.h"

#include "core/email/encodedwords.h"

#include <cstring>
#include <QByteArray>

namespace kestrix::email {

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsSpecial(char c) {
    return std::strchr("()<>[]:;@\\,.\"", c) != nullptr && c != '\0';
}

// The text up to the closing quote (escapes undone); at is past the opening quote and ends past
// the closing one.
QByteArray TakeQuoted(QByteArrayView raw, qsizetype& at) {
    QByteArray out;
    for (; at < raw.size(); ++at) {
        const char c = raw[at];
        if (c == '\\' && at + 1 < raw.size()) {
            out += raw[++at];
        } else if (c == '"') {
            ++at;
            break;
        } else if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}

// A comment with its nested comments; at is past the opening parenthesis.
QByteArray TakeComment(QByteArrayView raw, qsizetype& at) {
    QByteArray out;
    int depth = 1;
    for (; at < raw.size() && depth > 0; ++at) {
        const char c = raw[at];
        if (c == '\\' && at + 1 < raw.size()) {
            out += raw[++at];
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            continue;
        out += c;
    }
    return out;
}

QByteArray TakeUntil(QByteArrayView raw, qsizetype& at, char end) {
    const qsizetype start = at;
    while (at < raw.size() && raw[at] != end)
        ++at;
    const QByteArray out = raw.sliced(start, at - start).toByteArray();
    if (at < raw.size())
        ++at;
    return out;
}

struct TMailboxBuilder {
    QByteArray Phrase; // words separated by one space, for RFC 2047 decoding
    QByteArray Bare;   // the same words without spaces, with "@" and ".": local@domain
    QByteArray Angle;
    QByteArray Comment;
    bool HasAngle = false;

    void Word(const QByteArray& word) {
        if (!Phrase.isEmpty())
            Phrase += ' ';
        Phrase += word;
        Bare += word;
    }
    void Flush(std::vector<TMailAddress>& out) {
        TMailAddress a;
        if (HasAngle) {
            // An obsolete source route ("<@relay:user@host>") is not part of the address.
            const qsizetype colon = Angle.lastIndexOf(':');
            a.Address = QString::fromUtf8(Angle.mid(colon + 1).trimmed());
            a.Name = DecodeHeaderText(Phrase).trimmed();
        } else {
            a.Address = QString::fromUtf8(Bare.trimmed());
            a.Name = DecodeHeaderText(Comment).trimmed();
        }
        if (!a.Address.isEmpty() || !a.Name.isEmpty())
            out.push_back(std::move(a));
        *this = {};
    }
};

// Whether a field name starting with c may be one of IsAddressHeader's.
bool MayOpenAddressHeader(char c) {
    switch (c | 0x20) {
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'm':
    case 'r':
    case 's':
    case 't':
        return true;
    default:
        return false;
    }
}

bool IsAddressHeader(QByteArrayView name) {
    name = name.trimmed();
    if (name.size() > 7 && name.first(7).compare("resent-", Qt::CaseInsensitive) == 0)
        name = name.sliced(7);
    for (const char* known :
         {"from", "to", "cc", "bcc", "reply-to", "sender", "return-path", "disposition-notification-to",
          "mail-followup-to", "mail-reply-to", "errors-to"})
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

std::vector<TMailAddress> ParseAddressList(QByteArrayView raw) {
    std::vector<TMailAddress> out;
    TMailboxBuilder box;
    qsizetype at = 0;
    TUnclosedRun unclosed;
    while (at < raw.size()) {
        const char c = raw[at];
        if (IsWhite(c)) {
            ++at;
        } else if (c == '"') {
            ++at;
            const QByteArray text = TakeQuoted(raw, at);
            if (!box.Phrase.isEmpty())
                box.Phrase += ' ';
            box.Phrase += text;
            box.Bare += '"' + text + '"';
        } else if (c == '(') {
            ++at;
            box.Comment = TakeComment(raw, at);
        } else if (c == '<') {
            ++at;
            box.Angle = TakeUntil(raw, at, '>');
            box.HasAngle = true;
        } else if (c == '[') {
            ++at;
            box.Bare += '[' + TakeUntil(raw, at, ']') + ']';
        } else if (c == ',' || c == ';') {
            ++at;
            box.Flush(out);
        } else if (c == ':') {
            // A group's name is not a mailbox; its members follow.
            ++at;
            box = {};
        } else if (c == '@' || c == '.') {
            ++at;
            box.Bare += c;
            if (c == '.')
                box.Phrase += c;
        } else if (const qsizetype word = EncodedWordLength(raw, at, unclosed); word > 0) {
            // Whole, even when a lenient writer left a comma or a quote inside it.
            box.Word(raw.sliced(at, word).toByteArray());
            at += word;
        } else {
            const qsizetype start = at;
            while (at < raw.size() && !IsWhite(raw[at]) && !IsSpecial(raw[at]) &&
                   EncodedWordLength(raw, at, unclosed) == 0)
                ++at;
            if (at == start)
                ++at; // a stray closing bracket or backslash
            else
                box.Word(raw.sliced(start, at - start).toByteArray());
        }
    }
    box.Flush(out);
    return out;
}

void TNestingGuard::Feed(QByteArrayView bytes) {
    while (!bytes.isEmpty() && !FExceeded) {
        if (FAtLineStart && FLineStart.isEmpty()) {
            // Most lines (bodies, other fields) tell by their first byte that they open no address
            // field and continue none: passed over without collecting their start.
            const char first = bytes.front();
            const bool blank = first == ' ' || first == '\t';
            if (blank ? !FInAddress : !MayOpenAddressHeader(first)) {
                if (!blank)
                    FInAddress = false;
                const qsizetype end = bytes.indexOf('\n');
                FAtLineStart = end >= 0;
                if (end < 0)
                    return;
                bytes = bytes.sliced(end + 1);
                continue;
            }
        }
        if (FAtLineStart) {
            // Collect the line's first bytes until its field name (or its end) shows.
            qsizetype take = 0;
            while (take < bytes.size() && bytes[take] != ':' && bytes[take] != '\n' &&
                   FLineStart.size() + take < 80)
                ++take;
            const bool decided = take < bytes.size();
            if (!decided && FLineStart.size() + take < 80) {
                FLineStart += bytes.first(take);
                return;
            }
            // A line that starts and is decided within these bytes is looked at where it lies.
            const QByteArrayView start =
                FLineStart.isEmpty() ? bytes.first(take) : QByteArrayView(FLineStart += bytes.first(take));
            bytes = bytes.sliced(take);
            const bool newField = StartLine(start, !bytes.isEmpty() && bytes[0] == ':');
            FLineStart.clear();
            FAtLineStart = false;
            if (newField && !bytes.isEmpty() && bytes[0] == ':')
                bytes = bytes.sliced(1); // the field's own colon
            if (!FInAddress) {
                const qsizetype end = bytes.indexOf('\n');
                if (end < 0)
                    return;
                bytes = bytes.sliced(end + 1);
                FAtLineStart = true;
                continue;
            }
        }
        if (!FInAddress) {
            const qsizetype end = bytes.indexOf('\n');
            if (end < 0)
                return;
            bytes = bytes.sliced(end + 1);
            FAtLineStart = true;
            continue;
        }
        const qsizetype end = bytes.indexOf('\n');
        Scan(end < 0 ? bytes : bytes.first(end + 1));
        if (end < 0)
            return;
        bytes = bytes.sliced(end + 1);
        FAtLineStart = true;
    }
}

bool TNestingGuard::StartLine(QByteArrayView line, bool colonFollows) {
    if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
        if (FInAddress) // a continuation: the field goes on as it was
            Scan(line);
        return false;
    }
    FInAddress = false;
    if (!colonFollows || line.isEmpty() || !IsAddressHeader(line))
        return false;
    FInAddress = true;
    FQuoted = FEscaped = false;
    FComment = FGroups = 0;
    return true;
}

void TNestingGuard::Scan(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (FEscaped) {
            FEscaped = false;
        } else if (c == '\\') {
            FEscaped = true;
        } else if (FQuoted) {
            FQuoted = c != '"';
        } else if (c == '"' && FComment == 0) {
            FQuoted = true;
        } else if (c == '(') {
            ++FComment;
        } else if (c == ')') {
            FComment = std::max(0, FComment - 1);
        } else if (FComment == 0 && c == ':') {
            ++FGroups;
        } else if (FComment == 0 && c == ';') {
            FGroups = std::max(0, FGroups - 1);
        }
        if (FGroups > MaxDepth || FComment > MaxDepth) {
            FExceeded = true;
            return;
        }
    }
}

} // namespace kestrix::email

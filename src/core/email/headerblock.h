#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace kestrix::email {

struct THeaderField {
    QByteArray Name;
    QByteArray Value; // unfolded: line breaks of continuation lines removed, raw bytes otherwise
};

// The header block of a message: the lines before the first empty line.
struct THeaderBlock {
    std::vector<THeaderField> Fields;
    // Every line is a field or its continuation and at least one field a message has is there
    // (From, To, Subject, Date, Message-ID ...). Empty files, binary data and text without a
    // header are not messages.
    bool IsMessage = false;
    QByteArray Value(QByteArrayView name) const; // the first field of that name, else empty
};

// head: the message's first bytes, at least up to its empty line when it has one.
THeaderBlock ParseHeaderBlock(QByteArrayView head);

// Where the header block of head ends (the offset past its empty line), or -1 when head has no
// empty line.
qsizetype HeaderBlockEnd(QByteArrayView head);

// The line of a raw header that starts at `at`, without its LF or CR LF; `at` moves past it.
QByteArrayView NextHeaderLine(QByteArrayView head, qsizetype& at);

} // namespace kestrix::email

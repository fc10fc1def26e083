// GMime parses the message (RFC 2047 words, transfer encodings, charsets through iconv) and keeps
// attachment contents in the stream instead of memory; libxml2's HTML parser reads HTML bodies.
#include "core/email/mimefields.h"

#include "core/email/addresslist.h"
#include "core/email/encodedwords.h"
#include "core/email/headerblock.h"
#include "core/email/mimelibs.h"
#include "core/email/simplebody.h"

#include <cerrno>
#include <cstring>
#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <memory>
#include <mutex>
#include <optional>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrix::email {

void InitMimeLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        xmlInitParser();
    });
}

namespace {

struct TGObjectUnref {
    void operator()(void* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using TGPtr = std::unique_ptr<T, TGObjectUnref>;

// The part's content without its transfer encoding, in its own charset.
QByteArray DecodedBytes(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    TGPtr<GMimeStream> memory(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, memory.get()) < 0)
        throw std::runtime_error("cannot read the message body");
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

struct TTextParts {
    GMimePart* Plain = nullptr;
    GMimePart* Html = nullptr;
};

// Depth first over an explicit stack: a deeply nested MIME tree cannot exhaust the call stack.
void FindTextParts(GMimeObject* top, TTextParts& found) {
    std::vector<GMimeObject*> stack{top};
    while (!stack.empty()) {
        GMimeObject* object = stack.back();
        stack.pop_back();
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
                stack.push_back(g_mime_multipart_get_part(multipart, i));
            continue;
        }
        // An attached message is an attachment: its text is not this message's body.
        if (!GMIME_IS_PART(object) || g_mime_part_is_attachment(GMIME_PART(object)))
            continue;
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (!type || !g_mime_content_type_is_type(type, "text", "*"))
            continue;
        if (!found.Plain && g_mime_content_type_is_type(type, "text", "plain"))
            found.Plain = GMIME_PART(object);
        else if (!found.Html && g_mime_content_type_is_type(type, "text", "html"))
            found.Html = GMIME_PART(object);
    }
}

bool IsCalendarRequest(GMimeObject* object) {
    if (!GMIME_IS_PART(object) || g_mime_part_is_attachment(GMIME_PART(object)))
        return false;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return type && g_mime_content_type_is_type(type, "text", "calendar") &&
           g_mime_content_type_get_parameter(type, "method") != nullptr;
}

bool IsAlternative(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return GMIME_IS_MULTIPART(object) && type &&
           g_mime_content_type_is_type(type, "multipart", "alternative");
}

// A meeting item: the message itself is a text/calendar with a method, or one of the forms of a
// multipart/alternative that is the message (or the first part of it) is. A calendar file merely
// attached to a letter leaves it a letter.
bool IsMeetingItem(GMimeObject* top) {
    if (IsCalendarRequest(top))
        return true;
    GMimeObject* alternative = top;
    if (!IsAlternative(top) && GMIME_IS_MULTIPART(top) &&
        g_mime_multipart_get_count(GMIME_MULTIPART(top)) > 0)
        alternative = g_mime_multipart_get_part(GMIME_MULTIPART(top), 0);
    if (!IsAlternative(alternative))
        return false;
    GMimeMultipart* forms = GMIME_MULTIPART(alternative);
    for (int i = 0; i < g_mime_multipart_get_count(forms); ++i)
        if (IsCalendarRequest(g_mime_multipart_get_part(forms, i)))
            return true;
    return false;
}

QString PartText(GMimePart* part) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return CharsetToText(DecodedBytes(part), charset ? QByteArrayView(charset) : QByteArrayView());
}

// CR LF for every line end (LF alone, CR alone or CR LF), so that a copy stored with other line
// ends, or served over IMAP where one transfer encoding keeps CR LF and another gives LF,
// compares and measures the same.
QString NormaliseLineEnds(const QString& text) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype added = 0; // one per bare LF or bare CR
    for (qsizetype i = 0; i < n; ++i)
        if ((in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) ||
            (in[i] == u'\r' && (i + 1 == n || in[i + 1] != u'\n')))
            ++added;
    if (added == 0)
        return text; // already CR LF throughout: shared, not copied
    QString out(n + added, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'\r') {
            *to++ = u'\r';
            *to++ = u'\n';
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            *to++ = u'\r';
            *to++ = u'\n';
        } else {
            *to++ = c;
        }
    }
    return out;
}

QString FirstName(const std::vector<TMailAddress>& list) {
    for (const TMailAddress& a : list)
        return a.Name.isEmpty() ? a.Address : a.Name;
    return {};
}

QString JoinedNames(const std::vector<TMailAddress>& list) {
    QStringList names;
    for (const TMailAddress& a : list)
        names << (a.Name.isEmpty() ? a.Address : a.Name);
    return names.join(u"; ");
}

// The header fields, from our own reading of the header; false when the item is no message.
bool HeaderFields(const THeaderBlock& header, TMimeFields& fields) {
    if (!header.IsMessage) {
        fields.Kind = TMessageKind::NotMessage;
        fields.NotMailReason = u"not a message (no mail header)"_s;
        return false;
    }
    fields.SenderName = FirstName(ParseAddressList(header.Value("From")));
    fields.To = JoinedNames(ParseAddressList(header.Value("To")));
    fields.Subject = DecodeHeaderText(header.Value("Subject")).trimmed();
    return true;
}

TMimeFields MeetingItem() {
    TMimeFields fields;
    fields.Kind = TMessageKind::Calendar;
    fields.NotMailReason = u"a meeting request, not an e-mail"_s;
    return fields;
}

TMimeFields EmptyMessage(const QString& reason) {
    TMimeFields empty;
    empty.Kind = TMessageKind::NotMessage;
    empty.NotMailReason = reason;
    return empty;
}

// The header fields are decoded from our own reading of the header; the MIME parser gives the
// structure and the body. message: the whole message when it is in memory (else empty), for the
// direct reading of a plain text message.
TMimeFields Decode(const THeaderBlock& header, GMimeStream* stream, QByteArrayView message = {}) {
    TMimeFields fields;
    if (!HeaderFields(header, fields))
        return fields;
    if (!message.isEmpty()) {
        if (std::optional<QString> body = SimpleTextBody(message, header)) {
            fields.Body = NormaliseLineEnds(*body);
            return fields;
        }
    }
    TGPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    // The message's top entity as a MIME part: a message would decode its address and subject
    // headers itself, in time that grows with the square of a hostile header's length.
    TGPtr<GMimeObject> body(g_mime_parser_construct_part(parser.get(), nullptr));
    if (!body)
        return fields;
    if (IsMeetingItem(body.get()))
        return MeetingItem();
    TTextParts parts;
    FindTextParts(body.get(), parts);
    if (parts.Plain)
        fields.Body = PartText(parts.Plain);
    else if (parts.Html)
        fields.Body = HtmlToText(PartText(parts.Html).toUtf8());
    fields.Body = NormaliseLineEnds(fields.Body);
    return fields;
}

// The header of a message, checked before the MIME parser sees the message.
THeaderBlock CheckedHeader(QByteArrayView head, bool whole, const TNestingGuard& guard) {
    const qsizetype end = HeaderBlockEnd(head);
    if ((end < 0 && !whole) || end > MaxHeaderBytes || (end < 0 && head.size() > MaxHeaderBytes))
        throw TMessageRefused("its header is larger than 1 MiB");
    if (guard.Exceeded())
        throw TMessageRefused("an address header nests groups or comments more than " +
                              std::to_string(TNestingGuard::MaxDepth) + " deep");
    return ParseHeaderBlock(end < 0 ? head : head.first(end));
}

bool IsBlock(const xmlChar* name) {
    static const char* const blocks[] = {"p",  "div", "br", "li", "tr",    "h1",         "h2",  "h3", "h4",
                                         "h5", "h6",  "ul", "ol", "table", "blockquote", "pre", "hr"};
    for (const char* b : blocks)
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(b)) == 0)
            return true;
    return false;
}

bool IsHidden(const xmlChar* name) {
    for (const char* h : {"script", "style", "head", "title"})
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(h)) == 0)
            return true;
    return false;
}

void AppendNewline(QString& out) {
    while (out.endsWith(u' '))
        out.chop(1);
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += u'\n';
}

// Iterative, so deep nesting in a hostile message cannot exhaust the stack.
void CollectText(xmlNode* root, QString& out) {
    xmlNode* node = root;
    while (node) {
        bool descend = false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(node->content));
            for (QChar c : text) {
                // HTML white space only: a no-break space stays.
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                    if (!out.isEmpty() && !out.endsWith(u' ') && !out.endsWith(u'\n'))
                        out += u' ';
                } else {
                    out += c;
                }
            }
        } else if (node->type == XML_ELEMENT_NODE) {
            if (IsBlock(node->name))
                AppendNewline(out);
            descend = !IsHidden(node->name) && node->children;
        }
        if (descend) {
            node = node->children;
            continue;
        }
        while (node && node != root && !node->next) {
            node = node->parent;
            if (node && node->type == XML_ELEMENT_NODE && IsBlock(node->name))
                AppendNewline(out);
        }
        if (!node || node == root)
            break;
        node = node->next;
    }
}

} // namespace

QString HtmlToText(const QByteArray& utf8Html) {
    InitMimeLibraries();
    htmlDocPtr doc = htmlReadMemory(
        utf8Html.constData(), int(std::min<qsizetype>(utf8Html.size(), INT_MAX)), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return {};
    QString text;
    if (xmlNode* root = xmlDocGetRootElement(doc))
        CollectText(root, text);
    xmlFreeDoc(doc);
    while (text.endsWith(u' ') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

namespace {

// pread that goes on after a signal; throws when the file cannot be read.
qsizetype ReadAt(int fd, char* into, qsizetype size, off_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, std::size_t(size), offset);
        if (n >= 0)
            return qsizetype(n);
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot read the message file: ") + std::strerror(errno));
    }
}

} // namespace

TMimeFields DecodeMessageFile(int fd) {
    InitMimeLibraries();
    // One pass over the whole message before the parser: the nesting guard sees every header
    // block (an attached message's too). A message that fits the first read is decoded from
    // memory; the first read is small enough to come from the heap, not a mapping of its own.
    constexpr qsizetype FirstRead = 64 * 1024;
    constexpr qsizetype Chunk = 256 * 1024;
    TNestingGuard guard;
    QByteArray head(FirstRead, Qt::Uninitialized);
    head.truncate(ReadAt(fd, head.data(), FirstRead, 0));
    if (head.isEmpty())
        return EmptyMessage(u"an empty file"_s);
    guard.Feed(head);
    off_t offset = off_t(head.size());
    bool headDone = HeaderBlockEnd(head) >= 0 || head.size() > MaxHeaderBytes;
    if (head.size() == FirstRead) {
        QByteArray chunk(Chunk, Qt::Uninitialized);
        for (;;) {
            const qsizetype n = ReadAt(fd, chunk.data(), Chunk, offset);
            if (n == 0)
                break;
            const QByteArrayView piece(chunk.constData(), n);
            guard.Feed(piece);
            if (!headDone) {
                head += piece;
                headDone = HeaderBlockEnd(head) >= 0 || head.size() > MaxHeaderBytes;
            }
            offset += n;
        }
    }
    const bool whole = head.size() == offset;
    const THeaderBlock header = CheckedHeader(head, whole, guard);
    if (whole) {
        TGPtr<GMimeStream> stream(
            g_mime_stream_mem_new_with_buffer(head.constData(), std::size_t(head.size())));
        return Decode(header, stream.get(), head);
    }
    // The stream must not close the caller's descriptor, and reads from where the descriptor
    // stands: at the start, not where a writer (a spooled IMAP message) left it.
    const int own = dup(fd);
    if (own < 0)
        throw std::runtime_error(std::string("cannot read the message file: ") + std::strerror(errno));
    if (::lseek(own, 0, SEEK_SET) != 0) {
        const int error = errno;
        ::close(own);
        throw std::runtime_error(std::string("cannot read the message file: ") + std::strerror(error));
    }
    TGPtr<GMimeStream> stream(g_mime_stream_fs_new(own));
    return Decode(header, stream.get());
}

TMimeFields DecodeMessage(const QByteArray& message, TBodyRoute route) {
    InitMimeLibraries();
    if (message.isEmpty())
        return EmptyMessage(u"an empty message"_s);
    TNestingGuard guard;
    guard.Feed(message);
    const THeaderBlock header = CheckedHeader(message, true, guard);
    TGPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(message.constData(), std::size_t(message.size())));
    return Decode(header, stream.get(),
                  route == TBodyRoute::Direct ? QByteArrayView(message) : QByteArrayView());
}

TMimeFields DecodeMessageHeader(QByteArrayView header, bool meeting) {
    if (header.isEmpty())
        return EmptyMessage(u"an empty message"_s);
    TNestingGuard guard;
    guard.Feed(header);
    TMimeFields fields;
    if (HeaderFields(CheckedHeader(header, true, guard), fields) && meeting)
        return MeetingItem();
    return fields;
}

} // namespace kestrix::email

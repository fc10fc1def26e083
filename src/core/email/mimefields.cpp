// GMime parses the message (RFC 2047 words, transfer encodings, charsets through iconv) and keeps
// attachment contents in the stream instead of memory; libxml2's HTML parser reads HTML bodies.
#include "email/mimefields.h"

#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <memory>
#include <mutex>
#include <QStringList>
#include <stdexcept>
#include <unistd.h>

namespace kestrix::email {

namespace {

struct TGObjectUnref {
    void operator()(void* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using TGPtr = std::unique_ptr<T, TGObjectUnref>;

void InitLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        xmlInitParser();
    });
}

QString FromGChar(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Names of a list (else addresses), groups flattened.
void AppendNames(InternetAddressList* list, QStringList& out) {
    if (!list)
        return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            AppendNames(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
            continue;
        }
        QString name = FromGChar(internet_address_get_name(address));
        if (name.isEmpty() && INTERNET_ADDRESS_IS_MAILBOX(address))
            name = FromGChar(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        out << name;
    }
}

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

// Bytes in a named charset as text; unknown or missing charsets: UTF-8 when valid, else Latin-1.
QString ToText(const QByteArray& bytes, const char* charset) {
    if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0 &&
        g_ascii_strcasecmp(charset, "us-ascii") != 0) {
        iconv_t cd = g_mime_iconv_open("UTF-8", charset);
        if (cd != iconv_t(-1)) {
            char* utf8 = g_mime_iconv_strndup(cd, bytes.constData(), std::size_t(bytes.size()));
            g_mime_iconv_close(cd);
            if (utf8) {
                QString text = QString::fromUtf8(utf8);
                g_free(utf8);
                return text;
            }
        }
    }
    if (g_utf8_validate(bytes.constData(), bytes.size(), nullptr))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

struct TTextParts {
    GMimePart* Plain = nullptr;
    GMimePart* Html = nullptr;
};

void FindTextParts(GMimeObject* object, TTextParts& found) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            FindTextParts(g_mime_multipart_get_part(multipart, i), found);
        return;
    }
    // An attached message is an attachment: its text is not this message's body.
    if (!GMIME_IS_PART(object) || g_mime_part_is_attachment(GMIME_PART(object)))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type || !g_mime_content_type_is_type(type, "text", "*"))
        return;
    if (!found.Plain && g_mime_content_type_is_type(type, "text", "plain"))
        found.Plain = GMIME_PART(object);
    else if (!found.Html && g_mime_content_type_is_type(type, "text", "html"))
        found.Html = GMIME_PART(object);
}

QString PartText(GMimePart* part) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return ToText(DecodedBytes(part), charset);
}

TMimeFields Decode(GMimeStream* stream) {
    TGPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    TGPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    TMimeFields fields;
    if (!message)
        return fields; // not a message: every field empty
    QStringList from;
    AppendNames(g_mime_message_get_from(message.get()), from);
    fields.SenderName = from.value(0);
    QStringList to;
    AppendNames(g_mime_message_get_to(message.get()), to);
    fields.To = to.join(u"; ");
    fields.Subject = FromGChar(g_mime_message_get_subject(message.get()));
    TTextParts parts;
    if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
        FindTextParts(body, parts);
    if (parts.Plain)
        fields.Body = PartText(parts.Plain);
    else if (parts.Html)
        fields.Body = HtmlToText(PartText(parts.Html).toUtf8());
    return fields;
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
    InitLibraries();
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

TMimeFields DecodeMessageFile(int fd) {
    InitLibraries();
    if (lseek(fd, 0, SEEK_SET) < 0)
        throw std::runtime_error("cannot read the message file");
    // The stream must not close the caller's descriptor.
    const int own = dup(fd);
    if (own < 0)
        throw std::runtime_error("cannot read the message file");
    TGPtr<GMimeStream> stream(g_mime_stream_fs_new(own));
    return Decode(stream.get());
}

TMimeFields DecodeMessage(const QByteArray& message) {
    InitLibraries();
    TGPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(message.constData(), std::size_t(message.size())));
    return Decode(stream.get());
}

} // namespace kestrix::email

/*
 * Keeps one program's entries in an XBEL list of recent files that other programs may use too. add
 * and clear read the whole file into tokens through readList, edit the bookmark groups in
 * Parsed::children and hand the result to writeList, while documents only reads. Content that
 * isn't edited travels through as tokens, so other programs' entries survive a rewrite. The object
 * holds just the path and the program's identity, so each call works on the file as it is at that
 * moment.
 */
#include "App/Kit/RecentDocuments.h"

#include <algorithm>
#include <optional>
#include <random>

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <unistd.h>

#include "Platform/Files/BoundedFileRead.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

std::optional<std::string> RecentDocumentsError::errorDescription() const
{
    switch (case_) {
    case Case::tooLarge: return "The list of recent files “" + path_ + "” is too large to update.";
    case Case::malformed: return "The list of recent files “" + path_ + "” could not be read: " + detail_ + ".";
    }
    return std::nullopt;
}

std::string RecentDocumentsError::caseText() const
{
    switch (case_) {
    case Case::tooLarge: return caseWithPayload("tooLarge", path_);
    case Case::malformed: return caseWithPayload("malformed", path_ + ", " + detail_);
    }
    return {};
}

namespace {

const QString bookmarkNS = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNS = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString metadataOwner = QStringLiteral("http://freedesktop.org");

// One token of the list, kept so a bookmark can be changed before it is written again.
struct Token {
    QXmlStreamReader::TokenType type = QXmlStreamReader::NoToken;
    QString ns, name, text;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations declarations;
    QString dtd;
};

Token element(const QString& ns, const QString& name, QXmlStreamAttributes attributes = {})
{
    return {QXmlStreamReader::StartElement, ns, name, {}, std::move(attributes), {}, {}};
}

// An end token needs no name, because the writer closes whichever element is open.
Token end()
{
    return {QXmlStreamReader::EndElement, {}, {}, {}, {}, {}, {}};
}

Token readToken(const QXmlStreamReader& in)
{
    Token token;
    token.type = in.tokenType();
    token.ns = in.namespaceUri().toString();
    token.name = in.name().toString();
    token.attributes = in.attributes();
    token.declarations = in.namespaceDeclarations();
    // Processing instructions have accessors of their own: the data goes into text and the target
    // into name, where writeToken expects them.
    token.text = in.isProcessingInstruction() ? in.processingInstructionData().toString() : in.text().toString();
    if (in.isProcessingInstruction())
        token.name = in.processingInstructionTarget().toString();
    if (in.isDTD())
        token.dtd = in.text().toString();
    return token;
}

void writeToken(QXmlStreamWriter& out, const Token& token)
{
    switch (token.type) {
    case QXmlStreamReader::StartElement:
        // The namespace is given as its full URI, and the writer puts in the prefix declared for
        // it.
        out.writeStartElement(token.ns, token.name);
        for (const auto& declaration : token.declarations)
            out.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
        out.writeAttributes(token.attributes);
        break;
    case QXmlStreamReader::EndElement: out.writeEndElement(); break;
    case QXmlStreamReader::Characters: out.writeCharacters(token.text); break;
    case QXmlStreamReader::Comment: out.writeComment(token.text); break;
    case QXmlStreamReader::ProcessingInstruction: out.writeProcessingInstruction(token.name, token.text); break;
    case QXmlStreamReader::EntityReference: out.writeEntityReference(token.name); break;
    default: break;
    }
}

QString timestamp(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The clock is cut to milliseconds and a literal 000 fills the fraction up to six digits: 1500
    // ms after the epoch gives 1970-01-01T00:00:01.500000Z.
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'"));
}

// Gives milliseconds since the epoch, or nothing when the text fits neither form, which includes
// an absent attribute; documents then tries another one.
std::optional<qint64> parseTimestamp(const QString& text)
{
    auto time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

void setAttribute(QXmlStreamAttributes& attributes, const QString& name, const QString& value)
{
    // Only an attribute without a namespace matches, so a prefixed one of the same local name
    // stays untouched. Replacing in place keeps the attribute order.
    for (auto& attribute : attributes)
        if (attribute.namespaceUri().isEmpty() && attribute.name() == name) {
            attribute = QXmlStreamAttribute(name, value);
            return;
        }
    attributes.append(name, value);
}

bool is(const Token& token, const QString& ns, const QString& name)
{
    // Compares namespace URIs rather than prefixes, so a list that binds another prefix to the
    // same namespace still matches.
    return token.type == QXmlStreamReader::StartElement && token.ns == ns && token.name == name;
}

// The index of the end token that closes the element starting at `start`.
std::size_t closing(const std::vector<Token>& tokens, std::size_t start)
{
    // `start` must be the index of a start token. For the tokens <a>, <b>, </b>, </a> and start 0,
    // depth goes 1, 2, 1, 0 and the result is 3.
    int depth = 0;
    for (std::size_t i = start; i < tokens.size(); ++i) {
        if (tokens[i].type == QXmlStreamReader::StartElement)
            ++depth;
        else if (tokens[i].type == QXmlStreamReader::EndElement && --depth == 0)
            return i;
    }
    return tokens.size() - 1;
}

// The list as its top-level tokens, with each bookmark's tokens (start to end) as one group.
struct Parsed {
    std::vector<Token> head;                  // up to and including <xbel>
    std::vector<std::vector<Token>> children; // each child of <xbel>: one token or a whole element
    std::vector<Token> tail;                  // </xbel> and what follows
};

// depth counts the open elements: 0 is outside the root, 1 directly inside xbel, and more is
// inside one of its children. Each top-level child becomes a group of its own, so callers can
// change or drop a bookmark without touching its neighbours.
Parsed parse(const QByteArray& data, const std::string& path)
{
    Parsed parsed;
    QXmlStreamReader in(data);
    int depth = 0;
    bool rootSeen = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.hasError())
            break;
        // serialize writes the document's start and end itself, so these tokens aren't kept, and
        // neither is a DTD.
        if (in.tokenType() == QXmlStreamReader::StartDocument || in.tokenType() == QXmlStreamReader::EndDocument ||
            in.tokenType() == QXmlStreamReader::DTD)
            continue;
        Token token = readToken(in);
        if (in.isStartElement()) {
            if (depth == 0) {
                if (rootSeen || in.name() != QLatin1String("xbel"))
                    throw RecentDocumentsError::malformed(path, "its root element is not xbel");
                rootSeen = true;
                parsed.head.push_back(std::move(token));
                ++depth;
                continue;
            }
            if (depth == 1)
                parsed.children.emplace_back();
            ++depth;
        } else if (in.isEndElement()) {
            --depth;
            if (depth == 0) {
                parsed.tail.push_back(std::move(token));
                continue;
            }
        }
        // depth is already updated here. A child's start arrives with depth 2 and its end with
        // depth 1, so the isEndElement test keeps that end in the child's group. Text or a comment
        // directly inside xbel also has depth 1 and becomes a group of one token, which preserves
        // the spacing between bookmarks.
        if (depth == 0)
            (rootSeen ? parsed.tail : parsed.head).push_back(std::move(token));
        else if (depth == 1 && !in.isEndElement())
            parsed.children.push_back({std::move(token)});
        else
            parsed.children.back().push_back(std::move(token));
    }
    // A file that breaks off early ends up here too. The exception leaves add and clear before
    // writeList, so a list that can't be parsed stays on disk as it was.
    if (in.hasError())
        throw RecentDocumentsError::malformed(path, in.errorString().toStdString());
    if (!rootSeen)
        throw RecentDocumentsError::malformed(path, "it has no xbel element");
    return parsed;
}

std::optional<Parsed> readList(const std::filesystem::path& file)
{
    std::error_code error;
    // This looks at the name itself without following it, so a dangling link counts as present and
    // goes on to the read.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBounded(file, RecentDocuments::maxBytes);
    } catch (const FileReadError& failure) {
        if (failure.errorCase() == FileReadError::Case::tooLarge)
            throw RecentDocumentsError::tooLarge(file.string());
        // The file can vanish between the check and the read; that counts as having no list, as
        // above.
        if (failure.errorCase() == FileReadError::Case::notFound)
            return std::nullopt;
        // Other failures must reach the caller. Reported as a missing list, they would make add
        // replace the existing one with a list of a single bookmark.
        throw;
    }
    return parse(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), file.string());
}

QByteArray serialize(const Parsed& list)
{
    QByteArray data;
    QXmlStreamWriter out(&data);
    out.writeStartDocument();
    for (const auto& token : list.head) {
        writeToken(out, token);
        // The bookmark and MIME prefixes are declared once, on the root, where the list had none.
        if (token.type == QXmlStreamReader::StartElement && token.name == QLatin1String("xbel")) {
            // Namespaces can be added only while the root's start tag is still open, so this has
            // to come before the next token is written.
            bool hasBookmark = false, hasMime = false;
            for (const auto& declaration : token.declarations) {
                hasBookmark = hasBookmark || declaration.namespaceUri() == bookmarkNS;
                hasMime = hasMime || declaration.namespaceUri() == mimeNS;
            }
            if (!hasBookmark)
                out.writeNamespace(bookmarkNS, QStringLiteral("bookmark"));
            if (!hasMime)
                out.writeNamespace(mimeNS, QStringLiteral("mime"));
        }
    }
    for (const auto& child : list.children)
        for (const auto& token : child)
            writeToken(out, token);
    // The tail starts with the end of xbel, so no element is left open for writeEndDocument to
    // close.
    for (const auto& token : list.tail)
        writeToken(out, token);
    out.writeEndDocument();
    return data;
}

// Has the shape that parse yields: the start of xbel in head and its matching end in tail. The
// newline puts the first bookmark on a line of its own.
Parsed emptyList()
{
    Parsed list;
    QXmlStreamAttributes version;
    version.append(QStringLiteral("version"), QStringLiteral("1.0"));
    list.head.push_back(element({}, QStringLiteral("xbel"), version));
    list.children.push_back({Token{QXmlStreamReader::Characters, {}, {}, QStringLiteral("\n"), {}, {}, {}}});
    list.tail.push_back(end());
    return list;
}

// The new list goes into a temporary file beside the old one and is then renamed over it, so the
// old list stays in place until the new one is fully written. Both names are in one folder because
// a rename can't cross file systems.
void writeList(const std::filesystem::path& file, const Parsed& list)
{
    const QByteArray data = serialize(list);
    std::filesystem::create_directories(file.parent_path());
    const auto folder = DirectoryHandle::open(file.parent_path(), true);
    std::random_device random;
    // The process id and a random number keep the names of two writers apart.
    const std::string temporary =
        "." + file.filename().string() + ".quillmarsh-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp";
    folder.writeNewFile(temporary, ByteView(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
    try {
        folder.renameReplace(temporary, file.filename().string());
    } catch (...) {
        // A failed rename must not leave the temporary file behind; the caller still gets the
        // original error.
        folder.removeFile(temporary);
        throw;
    }
}

std::vector<Token> applicationTokens(const RecentDocuments::Application& application, const QString& when, int count)
{
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("name"), QString::fromStdString(application.name));
    attributes.append(QStringLiteral("exec"), QString::fromStdString(application.exec));
    attributes.append(QStringLiteral("modified"), when);
    attributes.append(QStringLiteral("count"), QString::number(count));
    return {element(bookmarkNS, QStringLiteral("application"), attributes), end()};
}

// touch copies ranges of this sequence by fixed index, so a token added, removed or moved here
// means changing the numbers there as well.
std::vector<Token> bookmarkTokens(const QString& href, const QString& mimeType,
                                  const RecentDocuments::Application& application, const QString& when)
{
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("href"), href);
    attributes.append(QStringLiteral("added"), when);
    attributes.append(QStringLiteral("modified"), when);
    attributes.append(QStringLiteral("visited"), when);
    QXmlStreamAttributes owner;
    owner.append(QStringLiteral("owner"), metadataOwner);
    QXmlStreamAttributes type;
    type.append(QStringLiteral("type"), mimeType);
    std::vector<Token> tokens{element({}, QStringLiteral("bookmark"), attributes),
                              element({}, QStringLiteral("info")),
                              element({}, QStringLiteral("metadata"), owner),
                              element(mimeNS, QStringLiteral("mime-type"), type),
                              end(),
                              element(bookmarkNS, QStringLiteral("applications"))};
    for (auto& token : applicationTokens(application, when, 1))
        tokens.push_back(std::move(token));
    for (int i = 0; i < 4; ++i)
        tokens.push_back(end()); // applications, metadata, info, bookmark
    // This newline is token 12, beyond every range that touch copies. It is written along with the
    // bookmark, and the next parse sees it as a child of its own.
    tokens.push_back(Token{QXmlStreamReader::Characters, {}, {}, QStringLiteral("\n"), {}, {}, {}});
    return tokens;
}

// Gives the index of the start token of the first entry whose name matches exactly; callers use it
// both to edit the attributes and to find the entry's end.
std::optional<std::size_t> findApplication(const std::vector<Token>& bookmark, const std::string& name)
{
    for (std::size_t i = 0; i < bookmark.size(); ++i)
        if (is(bookmark[i], bookmarkNS, QStringLiteral("application")) &&
            bookmark[i].attributes.value(QStringLiteral("name")) == QString::fromStdString(name))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> findElement(const std::vector<Token>& tokens, const QString& ns, const QString& name)
{
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (is(tokens[i], ns, name))
            return i;
    return std::nullopt;
}

bool isBookmark(const std::vector<Token>& child)
{
    // A child group can also be a lone text or comment token, so the kind of the first token
    // decides.
    return !child.empty() && is(child.front(), {}, QStringLiteral("bookmark"));
}

// Brings this program's entry of an existing bookmark up to date, adding it where missing.
void touch(std::vector<Token>& bookmark, const QString& mimeType, const RecentDocuments::Application& application,
           const QString& when)
{
    // Only the two times move; the "added" time and the other programs' entries stay as they are.
    setAttribute(bookmark.front().attributes, QStringLiteral("modified"), when);
    setAttribute(bookmark.front().attributes, QStringLiteral("visited"), when);
    if (const auto index = findApplication(bookmark, application.name)) {
        auto& attributes = bookmark[*index].attributes;
        const int count = attributes.value(QStringLiteral("count")).toInt();
        // toInt gives 0 for a missing or unreadable count, and max lifts a negative one to 0: "4"
        // becomes 5, while an absent count or "-3" becomes 1.
        setAttribute(attributes, QStringLiteral("count"), QString::number(std::max(count, 0) + 1));
        setAttribute(attributes, QStringLiteral("modified"), when);
        setAttribute(attributes, QStringLiteral("exec"), QString::fromStdString(application.exec));
        return;
    }
    auto entry = applicationTokens(application, when, 1);
    if (const auto applications = findElement(bookmark, bookmarkNS, QStringLiteral("applications"))) {
        // Inserting at the end tag puts the entry last inside the applications element, behind
        // those of other programs.
        const auto at = closing(bookmark, *applications);
        bookmark.insert(bookmark.begin() + std::ptrdiff_t(at), entry.begin(), entry.end());
        return;
    }
    // A bookmark without programs (made by hand): the missing part of a fresh bookmark goes
    // into the innermost of metadata, info and the bookmark that it has. A fresh bookmark's
    // tokens: 0 <bookmark>, 1 <info>, 2 <metadata>, 3-4 <mime:mime-type/>,
    // 5 <bookmark:applications>, 6-7 <bookmark:application/>, 8-11 the four ends.
    const auto fresh = bookmarkTokens({}, mimeType, application, when);
    // The range is half open. With metadata present, tokens 5 to 8 add just the applications
    // element; with only info, 2 to 9 add a whole metadata element; with neither, 1 to 10 add info
    // and all it holds. Each range has as many ends as starts, which keeps the bookmark balanced.
    std::size_t container = 0, from = 1, to = 11;
    if (const auto metadata = findElement(bookmark, {}, QStringLiteral("metadata"))) {
        container = *metadata, from = 5, to = 9;
    } else if (const auto info = findElement(bookmark, {}, QStringLiteral("info"))) {
        container = *info, from = 2, to = 10;
    }
    const auto at = closing(bookmark, container);
    bookmark.insert(bookmark.begin() + std::ptrdiff_t(at), fresh.begin() + std::ptrdiff_t(from),
                    fresh.begin() + std::ptrdiff_t(to));
}

} // namespace

RecentDocuments::RecentDocuments(std::filesystem::path file, Application application)
    : file_(std::move(file)), application_(std::move(application))
{
}

void RecentDocuments::add(const std::filesystem::path& document, const std::string& mimeType,
                          std::chrono::system_clock::time_point now) const
{
    // Only a missing list is replaced by an empty one; a list that is too large or malformed
    // throws here, before anything is written.
    Parsed list = readList(file_).value_or(emptyList());
    const QString href = QUrl::fromLocalFile(QString::fromStdString(document.string())).toString(QUrl::FullyEncoded);
    const QString when = timestamp(now);
    const QString type = QString::fromStdString(mimeType);
    bool found = false;
    // There is no early exit, so when a list holds the same href more than once, each of those
    // bookmarks is updated.
    for (auto& child : list.children)
        if (isBookmark(child) && child.front().attributes.value(QStringLiteral("href")) == href) {
            touch(child, type, application_, when);
            found = true;
        }
    if (!found)
        list.children.push_back(bookmarkTokens(href, type, application_, when));
    writeList(file_, list);
}

std::vector<std::filesystem::path> RecentDocuments::documents(std::size_t limit) const
{
    const auto list = readList(file_);
    if (!list)
        return {};
    std::vector<std::pair<qint64, std::filesystem::path>> found;
    for (const auto& child : list->children) {
        if (!isBookmark(child))
            continue;
        // Bookmarks that lack an entry of this program are passed over, so files opened only by
        // other programs don't appear.
        const auto index = findApplication(child, application_.name);
        if (!index)
            continue;
        const QUrl url(child.front().attributes.value(QStringLiteral("href")).toString());
        if (!url.isLocalFile())
            continue;
        const std::filesystem::path path = url.toLocalFile().toStdString();
        std::error_code error;
        // With the error code argument a path that can't be examined counts as not being a file
        // instead of throwing, so one bad entry doesn't lose the rest.
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        // The program's own time comes first, because the bookmark's time can also move when
        // another program opens the file. With neither readable the entry gets time 0 and sorts
        // behind those with later dates.
        auto when = parseTimestamp(child[*index].attributes.value(QStringLiteral("modified")).toString());
        if (!when)
            when = parseTimestamp(child.front().attributes.value(QStringLiteral("modified")).toString());
        found.emplace_back(when.value_or(0), path);
    }
    // Newest first; entries with equal times keep their order in the file.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> out;
    for (const auto& [when, path] : found) {
        if (out.size() >= limit)
            break;
        // Because of the sort, the newest of several entries for one path is kept. The limit
        // counts distinct paths: a, a, b with limit 2 gives a, b. A limit of 0 gives an empty
        // list.
        if (std::find(out.begin(), out.end(), path) == out.end())
            out.push_back(path);
    }
    return out;
}

void RecentDocuments::clear() const
{
    auto list = readList(file_);
    if (!list)
        return;
    bool changed = false;
    std::vector<std::vector<Token>> kept;
    for (auto& child : list->children) {
        if (isBookmark(child)) {
            if (const auto index = findApplication(child, application_.name)) {
                // closing gives the index of the end tag itself, and the + 1 makes the erased
                // range include it.
                child.erase(child.begin() + std::ptrdiff_t(*index), child.begin() + std::ptrdiff_t(closing(child, *index)) + 1);
                changed = true;
                // A bookmark is dropped only when no program's entry is left in it. One that never
                // had an entry of this program doesn't get here and is kept as it is.
                if (!findElement(child, bookmarkNS, QStringLiteral("application")))
                    continue;
            }
        }
        kept.push_back(std::move(child));
    }
    // With nothing of this program in the list, the file isn't rewritten at all.
    if (!changed)
        return;
    list->children = std::move(kept);
    writeList(file_, *list);
}

} // namespace qm

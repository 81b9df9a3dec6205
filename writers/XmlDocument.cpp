/*
 * Builds an XML tree in memory and writes it as text, either all at the save or partly ahead of
 * it. Nodes live in m_arena and are reused through m_free. Texts and attribute values are stored
 * already escaped, so writing only copies them. commit and streamElement write the declaration,
 * the ancestors' start tags and every earlier sibling into m_out, unlink and release those nodes,
 * and record their names so SetChildText cannot create them again. Without a sink m_out keeps that
 * written prefix and each save appends the rest of the tree; after streamTo it passes output on,
 * and finish writes the rest once.
 */
#include "XmlDocument.h"

#include "OutputFile.h"
#include "XmlEscape.h"

#include <stdexcept>

namespace corvanta {
namespace {

// Released nodes keep their storage for reuse, unless it is this large.
constexpr std::size_t kKeepCapacity = 4096;

// Tells whether `v` points into the storage of `s`, terminating null included; clearing `s` before
// reading such a `v` would change what is read.
bool overlaps(const std::string& s, std::string_view v)
{
    const char* b = s.data();
    return v.data() >= b && v.data() < b + s.capacity() + 1;
}

// Reuses the capacity of `dst`. A `value` that views `dst` itself is copied first, since clear and
// append would overwrite it while it is being read.
void assignEscaped(std::string& dst, std::string_view value)
{
    if (overlaps(dst, value)) {
        const std::string copy(value);
        dst.clear();
        XmlDocument::appendEscaped(dst, copy);
        return;
    }
    dst.clear();
    XmlDocument::appendEscaped(dst, value);
}

// Strings above kKeepCapacity are freed on release. Smaller ones keep their capacity for the next
// use of the node.
void shrinkIfLarge(std::string& s)
{
    if (s.capacity() > kKeepCapacity)
        std::string().swap(s);
    else
        s.clear();
}

// Only A to Z are lowered, so the bytes of non-ASCII UTF-8 characters must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

XmlDocument::XmlDocument(std::string_view rootName)
{
    // Going through setLayoutMode keeps m_eol and m_indentWidth in step with the mode; compact
    // mode 1 is the default.
    setLayoutMode(1);
    m_root = newNode(rootName, nullptr);
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::appendEscaped(std::string& out, std::string_view text)
{
    xml_escape::escape(text, [&out](const char* p, std::size_t n) { out.append(p, n); });
}

// Reserving the input size covers a text without entities; each entity makes the output longer.
std::string XmlDocument::EscapeXmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// Guards every change. A finished document takes no more operations, and while an ElementWriter is
// live the tree must stay as it is.
void XmlDocument::checkOpen() const
{
    if (m_finished)
        throw std::logic_error("XmlDocument: the document is finished");
    if (m_elementWriterActive)
        throw std::logic_error("XmlDocument: an element is being streamed");
}

// An element's attributes and own text belong to its start tag, so they can change only until that
// tag is written out.
void XmlDocument::checkHeadOpen(const XmlNode* element) const
{
    if (!element)
        throw std::invalid_argument("XmlDocument: no element");
    checkOpen();
    if (element->m_headWritten)
        throw std::logic_error("XmlDocument: element <" + element->m_name +
                               "> is already written out");
}

void XmlDocument::SetDeclaredEncoding(std::string_view encoding)
{
    checkOpen();
    if (m_declarationWritten)
        throw std::logic_error("XmlDocument: the declaration is already written out");
    assignEscaped(m_encoding, encoding);
}

void XmlDocument::setLayoutMode(std::uint8_t mode)
{
    checkOpen();
    if (m_declarationWritten)
        throw std::logic_error("XmlDocument: the layout is fixed once output has begun");
    m_layoutMode = mode;
    // Mode 0 gives CRLF and two blanks per depth; any other value gives no line ends and no
    // indent.
    m_eol = mode == 0 ? std::string_view("\r\n") : std::string_view();
    m_indentWidth = mode == 0 ? 2 : 0;
}

XmlNode* XmlDocument::newNode(std::string_view name, XmlNode* parent)
{
    XmlNode* n;
    // A released node is taken first, and its strings and attribute slots keep their storage.
    if (!m_free.empty()) {
        n = m_free.back();
        m_free.pop_back();
    } else {
        n = &m_arena.emplace_back();
    }
    if (n->m_name != name) // a reused node mostly has the name already
        n->m_name.assign(name);
    n->m_parent = parent;
    n->m_depth = parent ? parent->m_depth + 1 : 0;
    // Appends at the end of the parent's child list, so children keep the order in which they were
    // created.
    if (parent) {
        if (parent->m_lastChild)
            parent->m_lastChild->m_next = n;
        else
            parent->m_firstChild = n;
        parent->m_lastChild = n;
    }
    return n;
}

void XmlDocument::release(XmlNode* node)
{
    // The subtree's nodes go back to the free list with their storage, ready for reuse.
    std::size_t first = m_free.size();
    m_free.push_back(node);
    // m_free serves as the queue of a breadth-first walk: each node's children are appended behind
    // it, and the loop ends when no new ones arrive.
    for (std::size_t i = first; i < m_free.size(); ++i) {
        XmlNode* n = m_free[i];
        for (XmlNode* c = n->m_firstChild; c; c = c->m_next)
            m_free.push_back(c);
        shrinkIfLarge(n->m_text);
        // Only the used slots are cleared; the slots stay in m_attrs for SetAttributeText to fill
        // again.
        for (std::size_t a = 0; a < n->m_attrCount; ++a)
            shrinkIfLarge(n->m_attrs[a].value);
        n->m_attrCount = 0;
        n->m_parent = n->m_firstChild = n->m_lastChild = n->m_next = nullptr;
        n->m_writtenChildren = 0;
        n->m_writtenNames.clear();
        // m_name is kept, because newNode assigns a name only when it differs.
        n->m_headWritten = false;
    }
}

XmlNode* XmlDocument::AddChildElement(XmlNode* parent, std::string_view name)
{
    if (!parent)
        throw std::invalid_argument("XmlDocument: no parent element");
    checkOpen();
    return newNode(name, parent);
}

// An attribute of the exact same name is updated in place, keeping its position. A new one takes
// the next slot, and m_attrs grows only when every slot is in use.
void XmlDocument::SetAttributeText(XmlNode* element, std::string_view name, std::string_view value)
{
    checkHeadOpen(element);
    for (std::size_t i = 0; i < element->m_attrCount; ++i) {
        if (element->m_attrs[i].name == name) {
            assignEscaped(element->m_attrs[i].value, value);
            return;
        }
    }
    if (element->m_attrCount == element->m_attrs.size())
        element->m_attrs.emplace_back();
    XmlNode::Attribute& a = element->m_attrs[element->m_attrCount];
    a.name.assign(name);
    assignEscaped(a.value, value);
    ++element->m_attrCount;
}

XmlNode* XmlDocument::SetChildText(XmlNode* element, std::string_view name, std::string_view text)
{
    if (!element)
        throw std::invalid_argument("XmlDocument: no element");
    checkOpen();
    XmlNode* child = nullptr;
    // Only the first child whose name matches without regard to case is used; later children of
    // that name are left alone.
    for (XmlNode* c = element->m_firstChild; c; c = c->m_next) {
        if (equalsIgnoringCase(c->m_name, name)) {
            child = c;
            break;
        }
    }
    if (!child) {
        // A matching child that was already written out cannot be changed, and creating a new one
        // would write that name twice, so its recorded name makes this an error.
        for (const std::string& written : element->m_writtenNames)
            if (equalsIgnoringCase(written, name))
                throw std::logic_error("XmlDocument: <" + std::string(name) + "> of <" +
                                       element->m_name + "> is already written out");
        child = newNode(name, element);
    }
    // Checked after the lookup: an existing child whose start tag is out, as an ancestor of a
    // committed element, cannot take a new text.
    checkHeadOpen(child);
    // An empty text leaves the child empty, so it is written in the short form.
    assignEscaped(child->m_text, text);
    return child;
}

void XmlDocument::SetElementText(XmlNode* element, std::string_view text)
{
    checkHeadOpen(element);
    assignEscaped(element->m_text, text);
}

void XmlDocument::SetRawText(XmlNode* element, std::string_view text)
{
    checkHeadOpen(element);
    // A view into m_text itself is copied into a temporary before m_text changes.
    if (overlaps(element->m_text, text))
        element->m_text = std::string(text);
    else
        element->m_text.assign(text);
}

// --- writing ---

void XmlDocument::writeDeclaration(OutputBuffer& out) const
{
    // m_encoding was escaped when it was set.
    out.put("<?xml version=\"");
    out.put(m_version);
    out.put("\" encoding=\"");
    out.put(m_encoding);
    out.put("\"?>");
}

void XmlDocument::writeStartTag(OutputBuffer& out, const XmlNode* node, bool empty) const
{
    writeIndent(out, node->m_depth);
    out.put('<');
    out.put(node->m_name);
    for (std::size_t i = 0; i < node->m_attrCount; ++i) {
        const XmlNode::Attribute& a = node->m_attrs[i];
        out.put(' ');
        out.put(a.name);
        out.put("=\"", 2);
        out.put(a.value);
        out.put('"');
    }
    // Attribute names are written as given; values were escaped when they were set.
    if (empty)
        out.put("/>", 2);
    else
        out.put('>');
}

// A whole element none of which is written out yet, without the line end after it.
void XmlDocument::writeElement(OutputBuffer& out, const XmlNode* node) const
{
    const bool hasChildren = node->m_firstChild != nullptr;
    // The root element is never empty, whatever it holds.
    const bool empty = node->m_text.empty() && !hasChildren && node->m_depth > 0;
    writeStartTag(out, node, empty);
    if (empty)
        return;
    // The text goes right after the start tag; a long text passes straight to a sink.
    out.putLarge(node->m_text);
    if (hasChildren) {
        // With children, the start tag line ends here. Each child is followed by a line end, and
        // the end tag is indented to this element's depth.
        writeEol(out);
        for (const XmlNode* c = node->m_firstChild; c; c = c->m_next) {
            writeElement(out, c);
            writeEol(out);
        }
        writeIndent(out, node->m_depth);
    }
    writeEndTag(out, node->m_name);
    // Hands a full chunk to the sink, if there is one, before the parent goes on.
    out.flushIfFull();
}

// What is left of an element, part of which may be written out already.
void XmlDocument::writeRest(OutputBuffer& out, const XmlNode* node) const
{
    // Nothing of this element is out yet, so it is written whole, short form included.
    if (!node->m_headWritten) {
        writeElement(out, node);
        return;
    }
    // Its start tag and text are out and earlier children were dropped, so only the children still
    // in the tree follow, then the end tag.
    for (const XmlNode* c = node->m_firstChild; c; c = c->m_next) {
        writeRest(out, c);
        writeEol(out);
    }
    writeIndent(out, node->m_depth);
    writeEndTag(out, node->m_name);
}

void XmlDocument::writeRemainder(OutputBuffer& out) const
{
    // If nothing was written out before, the declaration comes first; otherwise it is already in
    // the prefix.
    if (!m_declarationWritten) {
        writeDeclaration(out);
        writeEol(out);
    }
    writeRest(out, m_root);
    writeEol(out);
}

// Keeps one entry per name up to case, which is what SetChildText compares against.
void XmlDocument::noteWrittenName(XmlNode* parent, std::string_view name)
{
    ++parent->m_writtenChildren;
    // A writer streams the same element again and again: the exact name comes first.
    for (const std::string& written : parent->m_writtenNames)
        if (written == name || equalsIgnoringCase(written, name))
            return;
    parent->m_writtenNames.emplace_back(name);
}

// Called only when the first child is the one just written out. It unlinks that child, records its
// name and returns its subtree to the free list.
void XmlDocument::dropFirstChild(XmlNode* parent)
{
    XmlNode* c = parent->m_firstChild;
    parent->m_firstChild = c->m_next;
    if (!parent->m_firstChild)
        parent->m_lastChild = nullptr;
    noteWrittenName(parent, c->m_name);
    release(c);
}

// Writes out the declaration, the start tags and texts of `parent` and its ancestors, and every
// element before `stop` among the children of `parent` (all of them when `stop` is null) and
// before the way down among the children of its ancestors.
void XmlDocument::writeOutBefore(XmlNode* parent, XmlNode* stop)
{
    if (!m_declarationWritten) {
        writeDeclaration(m_out);
        writeEol(m_out);
        m_declarationWritten = true;
    }
    m_path.clear();
    // m_path holds `stop`, then `parent` and each ancestor up to the root, so walking it backwards
    // goes from the root down.
    m_path.push_back(stop);
    for (XmlNode* n = parent; n; n = n->m_parent)
        m_path.push_back(n);
    // Example: commit(i1) with i1 under <list> under <r> gives m_path [i1, list, r]. At i = 2 the
    // start tag of <r> is written and <n> is written and dropped; at i = 1 the start tag of <list>
    // is written and nothing stands before i1. m_path always has at least two entries, so the
    // unsigned index stops at 1.
    for (std::size_t i = m_path.size() - 1; i >= 1; --i) {
        XmlNode* a = m_path[i];
        XmlNode* next = m_path[i - 1];
        // A start tag written here stays open: the element keeps its node, and its end tag comes
        // later through writeRest.
        if (!a->m_headWritten) {
            // It has a child, so it is not empty.
            writeStartTag(m_out, a, false);
            m_out.putLarge(a->m_text);
            writeEol(m_out);
            a->m_headWritten = true;
        }
        // Earlier siblings on the way down are complete and written whole. With a null `stop`,
        // every child of `parent` is written.
        while (a->m_firstChild != next) {
            if (!a->m_firstChild)
                throw std::logic_error("XmlDocument: an element not in the document");
            writeRest(m_out, a->m_firstChild);
            writeEol(m_out);
            // The child just written is always the first one, which dropFirstChild unlinks.
            dropFirstChild(a);
        }
    }
}

void XmlDocument::commit(XmlNode* element)
{
    // The root cannot be committed, because its end tag must come last.
    if (!element || !element->m_parent)
        throw std::invalid_argument("XmlDocument: commit needs an element below the root");
    checkOpen();
    // After this call `element` is the first child of its parent.
    writeOutBefore(element->m_parent, element);
    // writeRest rather than writeElement, because an earlier commit of a descendant may already
    // have written this element's start tag.
    writeRest(m_out, element);
    writeEol(m_out);
    // The committed element goes to the free list, so the caller's pointer to it must not be used
    // again.
    dropFirstChild(element->m_parent);
    m_out.flushIfFull();
}

// A document takes one sink only. What commits gathered so far is passed on at once, so the stream
// receives the text from its start.
void XmlDocument::streamTo(std::ostream& out)
{
    checkOpen();
    if (m_out.sink())
        throw std::logic_error("XmlDocument: the document is already streamed");
    m_out.setSink(&out);
    m_out.flush();
}

void XmlDocument::finish()
{
    checkOpen();
    if (!m_out.sink())
        throw std::logic_error("XmlDocument: finish() needs streamTo()");
    // writeRemainder checks m_declarationWritten, so the declaration appears here only when
    // nothing was written out before.
    writeRemainder(m_out);
    m_declarationWritten = true;
    m_out.flush();
    // Flushes the target stream too, so the text has reached it when finish returns.
    m_out.sink()->flush();
    // Nothing more will be written, so the buffer gives its memory back.
    m_out.release();
    m_finished = true;
}

void XmlDocument::saveToStream(std::ostream& out) const
{
    if (m_out.sink())
        throw std::logic_error("XmlDocument: a streamed document is written by finish()");
    // The prefix written out by commits or streamed elements comes first. The rest is produced
    // from the tree into a temporary buffer that passes it on in chunks.
    const std::string_view prefix = m_out.view();
    out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    OutputBuffer rest;
    rest.setSink(&out);
    writeRemainder(rest);
    rest.flush();
}

// Works like saveToStream, but gathers the rest without a sink and joins both parts in one
// reserved string.
std::string XmlDocument::saveToString() const
{
    if (m_out.sink())
        throw std::logic_error("XmlDocument: a streamed document is written by finish()");
    OutputBuffer rest;
    writeRemainder(rest);
    std::string text;
    text.reserve(m_out.size() + rest.size());
    text.append(m_out.view());
    text.append(rest.view());
    return text;
}

void XmlDocument::SaveDocumentToFile(const std::string& fileName) const
{
    if (m_out.sink())
        throw std::logic_error("XmlDocument: a streamed document is written by finish()");
    // file.commit() is reached only if the save did not throw.
    OutputFile file(fileName);
    saveToStream(file.stream());
    file.commit();
}

// --- streamed elements ---

XmlDocument::ElementWriter XmlDocument::streamElement(XmlNode* parent, std::string_view name)
{
    if (!parent)
        throw std::invalid_argument("XmlDocument: no parent element");
    checkOpen();
    // Every existing child of `parent` is written out first, since the streamed element comes
    // after them.
    writeOutBefore(parent, nullptr);
    // Recorded before any of the element is written, so SetChildText cannot later add a child of
    // the same name behind it.
    noteWrittenName(parent, name);
    m_elementWriterActive = true;
    // Each writer is given the generation current when it starts.
    ++m_writerGeneration;
    // The element itself is the first open level.
    if (m_levels.empty())
        m_levels.emplace_back();
    StreamLevel& level = m_levels[0];
    level.name.assign(name);
    level.depth = parent->m_depth + 1;
    level.state = StreamLevel::StartTagOpen;
    m_levelCount = 1;
    writeIndent(m_out, level.depth);
    // The start tag is left open: attributes may still follow, and whether it ends in '>' or '/>'
    // is known only later.
    m_out.put('<');
    m_out.put(name);
    return ElementWriter(this, m_writerGeneration);
}

// Writes out everything before the new element and returns the buffer. The caller writes the whole
// element, indent and line end included, and the document checks nothing of its shape.
OutputBuffer& XmlDocument::beginRawElement(XmlNode* parent, std::string_view name)
{
    if (!parent)
        throw std::invalid_argument("XmlDocument: no parent element");
    checkOpen();
    writeOutBefore(parent, nullptr);
    noteWrittenName(parent, name);
    return m_out;
}

// Closes every level still open, innermost first, so the output stays well formed and the document
// accepts operations again.
XmlDocument::ElementWriter::~ElementWriter()
{
    if (live()) {
        try {
            end();
        } catch (...) { // only a failed allocation; the document is then unusable anyway
        }
    }
}

XmlDocument::StreamLevel& XmlDocument::ElementWriter::top()
{
    if (!live())
        throw std::logic_error("XmlDocument::ElementWriter: no open element");
    return m_doc->m_levels[m_doc->m_levelCount - 1];
}

void XmlDocument::ElementWriter::attribute(std::string_view name, std::string_view value)
{
    StreamLevel& level = top();
    // Attributes belong to the start tag, which stays open only until a text or a child is
    // written.
    if (level.state != StreamLevel::StartTagOpen)
        throw std::logic_error("XmlDocument::ElementWriter: attribute after text or children");
    OutputBuffer& out = m_doc->m_out;
    out.put(' ');
    out.put(name);
    out.put("=\"", 2);
    // Escaped as it is written, unlike the node setters, which escape when the value is set.
    out.putEscaped(value);
    out.put('"');
}

void XmlDocument::ElementWriter::ownText(std::string_view text, bool escape)
{
    StreamLevel& level = top();
    if (level.state != StreamLevel::StartTagOpen)
        throw std::logic_error("XmlDocument::ElementWriter: text after text or children");
    if (text.empty())
        return; // an empty text is no text: the element may still be empty
    OutputBuffer& out = m_doc->m_out;
    // Text closes the start tag, so no attribute can follow it.
    out.put('>');
    if (escape)
        out.putEscapedLarge(text);
    else
        out.putLarge(text);
    level.state = StreamLevel::AfterText;
}

void XmlDocument::ElementWriter::text(std::string_view text)
{
    ownText(text, true);
}

void XmlDocument::ElementWriter::rawText(std::string_view text)
{
    ownText(text, false);
}

// The innermost open element gets a child: its start tag (and text) end their line.
void XmlDocument::ElementWriter::beginChild()
{
    StreamLevel& level = top();
    OutputBuffer& out = m_doc->m_out;
    // After a text the '>' is already written.
    if (level.state == StreamLevel::StartTagOpen)
        out.put('>');
    // The first child ends the line of the start tag or text; later children already end their own
    // lines.
    if (level.state != StreamLevel::InChildren)
        m_doc->writeEol(out);
    level.state = StreamLevel::InChildren;
}

void XmlDocument::ElementWriter::childLeaf(std::string_view name, std::string_view text,
                                           bool escape)
{
    beginChild();
    // top() is still this element, because a leaf adds no level.
    const int depth = top().depth + 1;
    OutputBuffer& out = m_doc->m_out;
    m_doc->writeIndent(out, depth);
    putLeafElement(out, name, text, escape);
    m_doc->writeEol(out);
}

void XmlDocument::putLeafElement(OutputBuffer& out, std::string_view name, std::string_view text,
                                 bool escape)
{
    out.put('<');
    out.put(name);
    // An empty text gives the short form, as SetChildText with an empty text does in the tree.
    if (text.empty()) {
        out.put("/>", 2);
        return;
    }
    out.put('>');
    if (escape)
        out.putEscapedLarge(text);
    else
        out.putLarge(text);
    writeEndTag(out, name);
}

void XmlDocument::ElementWriter::leaf(std::string_view name, std::string_view text)
{
    childLeaf(name, text, true);
}

void XmlDocument::ElementWriter::rawLeaf(std::string_view name, std::string_view rawText)
{
    childLeaf(name, rawText, false);
}

void XmlDocument::ElementWriter::open(std::string_view name)
{
    beginChild();
    const int depth = top().depth + 1;
    XmlDocument& doc = *m_doc;
    // m_levels grows only when every slot is in use; otherwise a slot left by an earlier element
    // is reused.
    if (doc.m_levels.size() == doc.m_levelCount)
        doc.m_levels.emplace_back();
    StreamLevel& level = doc.m_levels[doc.m_levelCount++];
    level.name.assign(name);
    level.depth = depth;
    level.state = StreamLevel::StartTagOpen;
    doc.writeIndent(doc.m_out, depth);
    doc.m_out.put('<');
    doc.m_out.put(name);
}

void XmlDocument::ElementWriter::close()
{
    StreamLevel& level = top();
    OutputBuffer& out = m_doc->m_out;
    // The state tells how much of the element is out: an open start tag, a text after it, or child
    // lines.
    switch (level.state) {
    case StreamLevel::StartTagOpen: // no text, no children, below the root: empty
        out.put("/>", 2);
        break;
    case StreamLevel::InChildren:
        m_doc->writeIndent(out, level.depth);
        [[fallthrough]];
    case StreamLevel::AfterText:
        m_doc->writeEndTag(out, level.name);
        break;
    }
    m_doc->writeEol(out);
    // Closing the outermost level ends the streamed element and unlocks the document.
    if (--m_doc->m_levelCount == 0) {
        m_doc->m_elementWriterActive = false;
        out.flushIfFull();
    }
}

// Closes levels until none is open, the streamed element itself last.
void XmlDocument::ElementWriter::end()
{
    while (live())
        close();
}

} // namespace corvanta

#pragma once
// The XML document under the GPX, KML and KMZ writers: an element tree whose saved text is
// fixed byte for byte, because GPS tools and the globe viewer read it: declaration, CR LF after
// every line, two blanks per depth, the five-entity escaping, text before children, the short
// empty form, the never-empty root, UTF-8 without byte order mark.
//
// Exports of a million points must stay cheap, so finished parts need not stay in the tree:
// - commit(element) declares an element complete; it is written out at once, with everything
//   before it in document order, and its nodes are reused;
// - streamElement(parent, name) writes a new last child of `parent` straight to the output,
//   without building nodes (the writers' per-point elements).
// Without a sink the written text gathers in memory and a save writes it followed by the rest;
// after streamTo(out) it goes to `out` as it is made, and finish() writes the rest. Either way
// the bytes are the ones the plain tree operations would give.
#include "OutputBuffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

class XmlDocument;

// An element. Owned by its document; a pointer stays valid until the element is written out
// (committed, or passed by a later commit or streamElement) and must not be used after that.
class XmlNode {
public:
    const std::string& name() const { return m_name; }
    // The text as stored: escaped, unless set by SetRawText.
    const std::string& text() const { return m_text; }
    XmlNode* parent() const { return m_parent; }
    // 0 for the root element.
    int depth() const { return m_depth; }
    // The children not yet written out.
    XmlNode* firstChild() const { return m_firstChild; }
    XmlNode* nextSibling() const { return m_next; }
    std::size_t attributeCount() const { return m_attrCount; }
    const std::string& attributeName(std::size_t i) const { return m_attrs[i].name; }
    // Escaped.
    const std::string& attributeValue(std::size_t i) const { return m_attrs[i].value; }

private:
    friend class XmlDocument;
    struct Attribute {
        std::string name;
        std::string value;
    };
    std::string m_name;
    std::string m_text;
    std::vector<Attribute> m_attrs; // the first m_attrCount are in use; the rest keep capacity
    std::size_t m_attrCount = 0;
    XmlNode* m_parent = nullptr;
    XmlNode* m_firstChild = nullptr;
    XmlNode* m_lastChild = nullptr;
    XmlNode* m_next = nullptr;
    int m_depth = 0;
    std::size_t m_writtenChildren = 0;       // children already written out and released
    std::vector<std::string> m_writtenNames; // their distinct names, for SetChildText
    bool m_headWritten = false;              // start tag and text already written out
};

class XmlDocument {
public:
    class ElementWriter;

    // CreateWithRootName: the declaration (version "1.0", encoding "UTF-8") and an empty root
    // element, in the compact layout (LayoutMode 1) until the writer sets 0.
    explicit XmlDocument(std::string_view rootName);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // --- Document operations ---
    void SetDeclaredEncoding(std::string_view encoding);
    // 0: readable (two blanks per depth, CR LF); any other value: no indentation, no line ends.
    std::uint8_t LayoutMode() const { return m_layoutMode; }
    void setLayoutMode(std::uint8_t mode);
    XmlNode* RootElement() const { return m_root; }
    // Always appends a new element as the parent's last child.
    XmlNode* AddChildElement(XmlNode* parent, std::string_view name);
    // Escapes the value; replaces the value of an attribute of that name where it stands, else
    // appends the attribute. An empty value is written all the same.
    void SetAttributeText(XmlNode* element, std::string_view name, std::string_view value);
    // The first child whose name equals `name` without regard to case, appended when there is
    // none, gets the escaped text (an empty text included). Returns that child.
    XmlNode* SetChildText(XmlNode* element, std::string_view name, std::string_view text);
    void SetElementText(XmlNode* element, std::string_view text);
    // Stores the text unchanged, unescaped.
    void SetRawText(XmlNode* element, std::string_view text);
    // Creates (replaces) the file with the whole document: through a temporary file beside
    // it, renamed over it when complete (see OutputFile). Throws FileCreateError naming it.
    void SaveDocumentToFile(const std::string& fileName) const;

    // --- Output ---
    void saveToStream(std::ostream& out) const;
    std::string saveToString() const;

    // --- Streaming ---
    // Declares the element (not the root) and its subtree complete: it, every element before
    // it in document order and the start tags of its ancestors are written out, and its nodes
    // are released. Afterwards the element and its subtree must not be used, the attributes
    // and texts of its ancestors may no longer change, and an element written out cannot be
    // found by SetChildText again (it throws rather than append a second child of that name).
    // Children may still be appended after it.
    void commit(XmlNode* element);
    // Appends a new last child of `parent` and writes it out as it is described (see
    // ElementWriter): as if made by AddChildElement, SetAttributeText, SetElementText,
    // SetRawText and AddChildElement/SetChildText with children of distinct names, then
    // committed. The children of `parent` before it are written out first. Until the writer
    // has ended, the document must not be used otherwise.
    ElementWriter streamElement(XmlNode* parent, std::string_view name);
    // From now on the text goes to `out` as it is made (what was made so far first). Call
    // finish() at the end; the save operations are then no longer available. The stream's own
    // error state is its owner's to check.
    void streamTo(std::ostream& out);
    // Writes the rest of a streamed document and flushes the stream. The document is complete
    // and can change no more.
    void finish();
    bool isStreaming() const { return m_out.sink() != nullptr; }

    // The escaping: "&", "<", ">", "'" and the double quote become "&amp;", "&lt;",
    // "&gt;", "&apos;" and "&quot;"; nothing else changes.
    static std::string EscapeXmlText(std::string_view text);
    static void appendEscaped(std::string& out, std::string_view text);

protected:
    // For a writer whose per-point element has a fixed shape: what streamElement(parent, name)
    // does before the element's text, without a writer. The caller appends the element's
    // complete text, exactly as an ElementWriter would write it, to the returned buffer (see
    // indentWidth() and eol()), then calls endRawElement().
    OutputBuffer& beginRawElement(XmlNode* parent, std::string_view name);
    void endRawElement() { m_out.flushIfFull(); }
    std::size_t indentWidth() const { return m_indentWidth; }
    std::string_view eol() const { return m_eol; }
    // "<name/>" for an empty text, else "<name>text</name>", the text escaped unless raw.
    static void putLeafElement(OutputBuffer& out, std::string_view name, std::string_view text,
                               bool escape);

private:
    XmlNode* newNode(std::string_view name, XmlNode* parent);
    void release(XmlNode* node);
    void dropFirstChild(XmlNode* parent);
    void noteWrittenName(XmlNode* parent, std::string_view name);
    void checkOpen() const;
    void checkHeadOpen(const XmlNode* element) const;
    void writeOutBefore(XmlNode* parent, XmlNode* stop);

    void writeDeclaration(OutputBuffer& out) const;
    void writeIndent(OutputBuffer& out, int depth) const {
        out.putBlanks(static_cast<std::size_t>(depth) * m_indentWidth);
    }
    void writeEol(OutputBuffer& out) const { out.put(m_eol.data(), m_eol.size()); }
    void writeStartTag(OutputBuffer& out, const XmlNode* node, bool empty) const;
    static void writeEndTag(OutputBuffer& out, std::string_view name) {
        out.put("</", 2);
        out.put(name);
        out.put('>');
    }
    void writeElement(OutputBuffer& out, const XmlNode* node) const;
    void writeRest(OutputBuffer& out, const XmlNode* node) const;
    void writeRemainder(OutputBuffer& out) const;

    std::deque<XmlNode> m_arena;
    std::vector<XmlNode*> m_free;
    std::vector<XmlNode*> m_path; // scratch for writeOutBefore()
    XmlNode* m_root = nullptr;
    std::string m_version = "1.0";
    std::string m_encoding = "UTF-8";
    std::uint8_t m_layoutMode = 1;
    std::string_view m_eol;
    std::size_t m_indentWidth = 0;

    // Text already written out: without a sink the whole prefix of the document, else what
    // waits to be passed to the sink.
    OutputBuffer m_out;
    bool m_declarationWritten = false;
    bool m_finished = false;
    bool m_elementWriterActive = false;
    std::uint64_t m_writerGeneration = 0;

    // The open elements of the active ElementWriter.
    struct StreamLevel {
        std::string name;
        int depth = 0;
        enum State { StartTagOpen, AfterText, InChildren } state = StartTagOpen;
    };
    std::vector<StreamLevel> m_levels;
    std::size_t m_levelCount = 0;
};

// Describes one streamed element, in document order: attributes first, then its own text, then
// children. Each call writes at once.
class XmlDocument::ElementWriter {
public:
    ElementWriter(const ElementWriter&) = delete;
    ElementWriter& operator=(const ElementWriter&) = delete;
    // Ends what is still open.
    ~ElementWriter();

    // On the innermost open element, before its text and children; names must be distinct.
    void attribute(std::string_view name, std::string_view value);
    // The innermost open element's own text, escaped (an empty text is no text); before its
    // children, at most once.
    void text(std::string_view text);
    void rawText(std::string_view text);
    // A child of the innermost open element that holds only a text (the short empty form when
    // the text is empty), as SetChildText makes it.
    void leaf(std::string_view name, std::string_view text);
    void rawLeaf(std::string_view name, std::string_view rawText);
    // Opens a child of the innermost open element; close() ends it.
    void open(std::string_view name);
    void close();
    // Ends every open element; the writer is then done.
    void end();

private:
    friend class XmlDocument;
    ElementWriter(XmlDocument* doc, std::uint64_t generation)
        : m_doc(doc)
        , m_generation(generation) {}
    // Still describing its element (not ended, and no later writer started).
    bool live() const {
        return m_doc->m_elementWriterActive && m_doc->m_writerGeneration == m_generation;
    }
    XmlDocument::StreamLevel& top();
    void beginChild();
    void ownText(std::string_view text, bool escape);
    void childLeaf(std::string_view name, std::string_view text, bool escape);

    XmlDocument* m_doc;
    std::uint64_t m_generation;
};

} // namespace corvanta

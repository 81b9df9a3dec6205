/*
 * Checks the text XmlDocument produces, both saved and streamed, against fixed expected strings.
 * Many cases build a document with the node operations in the readable layout (CRLF line ends, two
 * blanks per depth) and compare the saved text. Others cover commit, which writes finished
 * elements out ahead of the save; streamTo and finish; and the ElementWriter returned by
 * streamElement, whose output must equal what the node operations give for the same shape. Several
 * tests expect logic_error or invalid_argument when a part already written out is changed or calls
 * come in the wrong order.
 */
#include "XmlDocument.h"
#include "OutputFile.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace corvanta;
using writers_test::expectDocument;

namespace {

// setLayoutMode(0) replaces the compact default the constructor sets, giving CRLF line ends and
// two blanks per depth. The explicit UTF-8 encoding produces the declaration that every expected
// text here starts with.
std::unique_ptr<XmlDocument> readableDocument(const char* rootName) {
    auto doc = std::make_unique<XmlDocument>(rootName);
    doc->SetDeclaredEncoding("UTF-8");
    doc->setLayoutMode(0);
    return doc;
}

// One table row: `what` names the rule for SCOPED_TRACE, `fill` applies the operations to a fresh
// document, and `expected` is the whole saved text, declaration included.
struct DocumentCase {
    const char* what;
    std::function<void(XmlDocument&)> fill;
    std::string expected;
};

} // namespace

// The saved text of small documents, one case per rule.
TEST(XmlDocument, SavedText) {
    // Each row starts from readableDocument("r"), so the root is <r> at depth 0 and its children
    // are indented by two blanks.
    const DocumentCase cases[] = {
        {"a root without children or text is never in the short form", [](XmlDocument&) {},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r></r>\r\n"},
        {"a root with only a text", [](XmlDocument& d) { d.SetElementText(d.RootElement(), "t"); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>t</r>\r\n"},
        {"an empty attribute value is written",
         [](XmlDocument& d) { d.SetAttributeText(d.RootElement(), "a", ""); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r a=\"\"></r>\r\n"},
        {"SetChildText with an empty text makes a short empty child",
         [](XmlDocument& d) { d.SetChildText(d.RootElement(), "c", ""); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <c/>\r\n"
         "</r>\r\n"},
        {"the five entities, in texts and attribute values",
         [](XmlDocument& d) {
             // Attribute values are escaped when they are set, so "x" & 'y' is stored as
             // &quot;x&quot; &amp; &apos;y&apos; and copied unchanged at save time.
             d.SetAttributeText(d.RootElement(), "a", "\"x\" & 'y'");
             d.SetChildText(d.RootElement(), "c", "&<>'\"");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r a=\"&quot;x&quot; &amp; &apos;y&apos;\">\r\n"
         "  <c>&amp;&lt;&gt;&apos;&quot;</c>\r\n"
         "</r>\r\n"},
        {"an entity in a text is escaped again by the setters, not by SetRawText",
         [](XmlDocument& d) {
             // SetChildText escapes its argument, so &amp; becomes &amp;amp;. SetRawText stores
             // its text as given, so the <b/> in it stays markup inside <raw>.
             d.SetChildText(d.RootElement(), "escaped", "&amp;");
             d.SetRawText(d.AddChildElement(d.RootElement(), "raw"), "&amp;<b/>");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <escaped>&amp;amp;</escaped>\r\n"
         "  <raw>&amp;<b/></raw>\r\n"
         "</r>\r\n"},
        {"an attribute set twice keeps its place and takes the second value",
         [](XmlDocument& d) {
             // The third call finds "a" in slot 0 and replaces its value there, so the order stays
             // a, b.
             d.SetAttributeText(d.RootElement(), "a", "1");
             d.SetAttributeText(d.RootElement(), "b", "x");
             d.SetAttributeText(d.RootElement(), "a", "2");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r a=\"2\" b=\"x\"></r>\r\n"},
        {"a non-ASCII character is written as its UTF-8 bytes",
         [](XmlDocument& d) { d.SetChildText(d.RootElement(), "f", "Caf\xC3\xA9.jpg"); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <f>Caf\xC3\xA9.jpg</f>\r\n"
         "</r>\r\n"},
        {"an element's text comes before its children",
         [](XmlDocument& d) {
             // The raw text goes right after the start tag. A line end follows it only because <s>
             // has children, which is why the expected line ends in the raw carriage return
             // followed by CRLF.
             XmlNode* s = d.AddChildElement(d.RootElement(), "s");
             d.SetRawText(s, "\rraw\r");
             d.SetChildText(s, "k", "v");
             d.AddChildElement(s, "e");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <s>\rraw\r\r\n"
         "    <k>v</k>\r\n"
         "    <e/>\r\n"
         "  </s>\r\n"
         "</r>\r\n"},
        {"control and line break characters in a text are written as they are",
         [](XmlDocument& d) { d.SetChildText(d.RootElement(), "c", "1,2\r3,4\r\x01\n"); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <c>1,2\r3,4\r\x01\n</c>\r\n"
         "</r>\r\n"},
        {"SetChildText finds the first child of that name without regard to case",
         [](XmlDocument& d) {
             // <other> does not match. "Name" creates a child, and "NAME" then matches it, so only
             // its text changes and the first spelling stays.
             d.AddChildElement(d.RootElement(), "other");
             d.SetChildText(d.RootElement(), "Name", "a");
             d.SetChildText(d.RootElement(), "NAME", "b");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <other/>\r\n"
         "  <Name>b</Name>\r\n"
         "</r>\r\n"},
        {"AddChildElement always appends",
         [](XmlDocument& d) {
             d.SetElementText(d.AddChildElement(d.RootElement(), "p"), "1");
             d.SetElementText(d.AddChildElement(d.RootElement(), "p"), "2");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <p>1</p>\r\n"
         "  <p>2</p>\r\n"
         "</r>\r\n"},
        {"two blanks per depth; an empty element is complete with its start tag",
         [](XmlDocument& d) {
             // <ele> sits at depth 4, so it gets eight blanks. It has an attribute but no text or
             // children, and that is enough for the short form.
             XmlNode* a = d.AddChildElement(d.RootElement(), "a");
             XmlNode* b = d.AddChildElement(a, "b");
             XmlNode* c = d.AddChildElement(b, "c");
             d.SetAttributeText(d.AddChildElement(c, "ele"), "k", "v");
             d.SetChildText(c, "t", "x");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<r>\r\n"
         "  <a>\r\n"
         "    <b>\r\n"
         "      <c>\r\n"
         "        <ele k=\"v\"/>\r\n"
         "        <t>x</t>\r\n"
         "      </c>\r\n"
         "    </b>\r\n"
         "  </a>\r\n"
         "</r>\r\n"},
        {"the declared encoding is replaced in place",
         [](XmlDocument& d) { d.SetDeclaredEncoding("ISO-8859-1"); },
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
         "<r></r>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory lambda makes a new readable document each time expectDocument asks for one,
        // so no row sees another row's nodes.
        expectDocument<XmlDocument>([] { return readableDocument("r"); }, c.fill, c.expected);
    }
}

TEST(XmlDocument, CompactLayoutIsThePlatformDefault) {
    XmlDocument doc("r");
    // The constructor sets layout mode 1, which means no line ends and no indent.
    EXPECT_EQ(doc.LayoutMode(), 1);
    XmlNode* a = doc.AddChildElement(doc.RootElement(), "a");
    doc.SetChildText(a, "b", "x");
    doc.AddChildElement(doc.RootElement(), "c");
    // In the compact layout the declaration runs straight into the root. <c> takes the short form,
    // while the root always gets an end tag.
    EXPECT_EQ(doc.saveToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a><b>x</b></a><c/></r>");
}

TEST(XmlDocument, EscapeXmlText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain 1.5,2", "plain 1.5,2"},
        {"a&b", "a&amp;b"},
        {"&amp;", "&amp;amp;"},
        {"<x>", "&lt;x&gt;"},
        {"it's \"q\"", "it&apos;s &quot;q&quot;"},
        {"\r\n\t", "\r\n\t"},
    };
    // The input is streamed into each failure message so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(XmlDocument::EscapeXmlText(c.in), c.out) << c.in;
}

// Committed elements are written out at once; the rest follows at the save, and the text is
// the same as without commits, saved once or several times.
TEST(XmlDocument, CommitWritesTheSameText) {
    // The first commit writes out the root's attribute and text, all of <n> and the <list> start
    // tag, since they come before the first <i>. <tail> is added later and comes out at the save.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<r k=\"1\">head\r\n"
                                 "  <n>x</n>\r\n"
                                 "  <list>\r\n"
                                 "    <i>1</i>\r\n"
                                 "    <i>\r\n"
                                 "      <j/>\r\n"
                                 "    </i>\r\n"
                                 "  </list>\r\n"
                                 "  <tail>t</tail>\r\n"
                                 "</r>\r\n";
    auto fill = [](XmlDocument& d) {
        XmlNode* r = d.RootElement();
        d.SetAttributeText(r, "k", "1");
        d.SetElementText(r, "head");
        d.SetChildText(r, "n", "x");
        XmlNode* list = d.AddChildElement(r, "list");
        XmlNode* i1 = d.AddChildElement(list, "i");
        d.SetElementText(i1, "1");
        // commit(i1) writes the declaration, the start tag and text of <r>, all of <n>, the start
        // tag of <list>, and then <i> itself. Each fully written element leaves the tree.
        d.commit(i1);
        XmlNode* i2 = d.AddChildElement(list, "i");
        d.AddChildElement(i2, "j");
        // i2 is now the first child of <list>, so only it is written; its empty child <j> keeps
        // the short form.
        d.commit(i2);
        d.SetChildText(r, "tail", "t");
    };
    expectDocument<XmlDocument>([] { return readableDocument("r"); }, fill, expected);

    auto doc = readableDocument("r");
    fill(*doc);
    EXPECT_EQ(doc->saveToString(), expected);
    // Saving does not change the document: the text written out by the commits stays gathered, and
    // the remainder is produced again from the tree on each save.
    EXPECT_EQ(doc->saveToString(), expected) << "a second save gives the same text";
}

TEST(XmlDocument, CommittedPartsCannotChange) {
    auto doc = readableDocument("r");
    XmlNode* r = doc->RootElement();
    // <first> comes before <list>, so committing <item> writes it out and it leaves the tree.
    XmlNode* first = doc->SetChildText(r, "first", "1");
    XmlNode* list = doc->AddChildElement(r, "list");
    XmlNode* item = doc->AddChildElement(list, "item");
    doc->commit(item);
    // The root's start tag is out, so its attributes are fixed.
    EXPECT_THROW(doc->SetAttributeText(r, "late", "x"), std::logic_error);
    // <list> had its start tag written when its child was committed.
    EXPECT_THROW(doc->SetElementText(list, "late"), std::logic_error);
    EXPECT_THROW(doc->SetChildText(list, "item", "late"), std::logic_error)
        << "children of the list were written out: SetChildText could no longer find them";
    // <first> is no longer among the root's children. Its name was recorded when it was written
    // out, so SetChildText refuses rather than create a second <first>.
    EXPECT_THROW(doc->SetChildText(r, "first", "late"), std::logic_error);
    // The root has no parent, which commit rejects before any other check.
    EXPECT_THROW(doc->commit(r), std::invalid_argument);
    // The layout is fixed once the declaration is written out.
    EXPECT_THROW(doc->setLayoutMode(1), std::logic_error);
    (void)first;
    // Appending is still allowed.
    doc->AddChildElement(list, "item");
    // A new child of <r> comes after everything written out and before </r>.
    doc->SetChildText(r, "after", "ok");
    EXPECT_EQ(doc->saveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                   "<r>\r\n"
                                   "  <first>1</first>\r\n"
                                   "  <list>\r\n"
                                   "    <item/>\r\n"
                                   "    <item/>\r\n"
                                   "  </list>\r\n"
                                   "  <after>ok</after>\r\n"
                                   "</r>\r\n");
}

TEST(XmlDocument, StreamedDocumentIsFinishedOnce) {
    auto doc = readableDocument("r");
    std::ostringstream os;
    // From here on the output goes to `os`, and the document keeps no copy of the written text.
    doc->streamTo(os);
    // Both saves refuse a document with a sink; the file save refuses before it creates any file.
    EXPECT_THROW(doc->saveToString(), std::logic_error);
    EXPECT_THROW(doc->SaveDocumentToFile("/nonexistent/never.xml"), std::logic_error);
    // finish writes the declaration and everything not yet written, then flushes the stream.
    doc->finish();
    EXPECT_EQ(os.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r></r>\r\n");
    // After finish, every operation that calls checkOpen throws, a second finish included.
    EXPECT_THROW(doc->AddChildElement(doc->RootElement(), "late"), std::logic_error);
    EXPECT_THROW(doc->finish(), std::logic_error);
}

// Many elements and texts longer than the output chunk, streamed and saved alike.
TEST(XmlDocument, LargeDocumentStreamsLikeItSaves) {
    auto fill = [](XmlDocument& d) {
        XmlNode* list = d.AddChildElement(d.RootElement(), "list");
        // Each item is committed right after it is filled, so the tree holds at most one item at a
        // time, and the released nodes are taken again by the following items.
        for (int i = 0; i < 20000; ++i) {
            XmlNode* item = d.AddChildElement(list, "item");
            d.SetAttributeText(item, "n", std::to_string(i));
            // Every seventh item has an empty <v/>; the rest escape "a<b" to a&lt;b.
            d.SetChildText(item, "v", i % 7 == 0 ? "" : "a<b");
            d.commit(item);
        }
        // 700000 bytes is longer than OutputBuffer::kChunk (1 << 18), so with a sink this text is
        // written to it directly rather than gathered.
        d.SetChildText(d.RootElement(), "big", std::string(700000, 'x') + "&");
    };
    auto saved = readableDocument("r");
    fill(*saved);
    const std::string text = saved->saveToString();
    EXPECT_GT(text.size(), 1500000u);
    // The trailing & is escaped like any other character, and the big text comes last, right
    // before the root's end tag.
    EXPECT_TRUE(text.ends_with("xxx&amp;</big>\r\n</r>\r\n"));

    auto streamed = readableDocument("r");
    std::ostringstream os;
    // The sink is set before the fill, so commits pass output on in chunks while items are still
    // being added.
    streamed->streamTo(os);
    fill(*streamed);
    streamed->finish();
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two texts of over 1.5 MB.
    EXPECT_TRUE(os.str() == text);
}

TEST(XmlDocument, SaveErrorNamesTheFile) {
    auto doc = readableDocument("r");
    writers_test::TempDir dir;
    // The path lies inside the temporary directory, under a subdirectory the test never creates.
    const std::string name = dir.file("missing/doc.xml");
    try {
        doc->SaveDocumentToFile(name);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        // The message quotes the full path and ends with the system's error text.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + name + "\". No such file or directory");
    }
}

// streamElement writes what the node operations and commit would make, shape by shape.
TEST(XmlDocument, StreamedElementsMatchTheNodeOperations) {
    // `nodes` builds the element with node operations under the root, `streamed` writes it with an
    // ElementWriter, and both must give `expected`.
    struct Case {
        const char* what;
        std::function<void(XmlDocument&, XmlNode*)> nodes;
        std::function<void(XmlDocument::ElementWriter&)> streamed;
        std::string expected; // the element's lines inside <r>
    } cases[] = {
        {"empty: the short form", [](XmlDocument& d, XmlNode* r) { d.AddChildElement(r, "e"); },
         [](XmlDocument::ElementWriter&) {}, "  <e/>\r\n"},
        {"attributes only, one of them empty",
         [](XmlDocument& d, XmlNode* r) {
             XmlNode* e = d.AddChildElement(r, "e");
             d.SetAttributeText(e, "a", "1 & 2");
             d.SetAttributeText(e, "b", "");
         },
         [](XmlDocument::ElementWriter& w) {
             w.attribute("a", "1 & 2");
             w.attribute("b", "");
         },
         "  <e a=\"1 &amp; 2\" b=\"\"/>\r\n"},
        {"an empty text is no text",
         [](XmlDocument& d, XmlNode* r) { d.SetElementText(d.AddChildElement(r, "e"), ""); },
         [](XmlDocument::ElementWriter& w) { w.text(""); }, "  <e/>\r\n"},
        {"text only",
         [](XmlDocument& d, XmlNode* r) { d.SetElementText(d.AddChildElement(r, "e"), "<t>"); },
         [](XmlDocument::ElementWriter& w) { w.text("<t>"); }, "  <e>&lt;t&gt;</e>\r\n"},
        {"text, then children; leaves with and without text; raw leaf",
         [](XmlDocument& d, XmlNode* r) {
             XmlNode* e = d.AddChildElement(r, "e");
             d.SetAttributeText(e, "id", "x");
             d.SetRawText(e, "\rraw&amp;\r");
             d.SetChildText(e, "a", "1");
             d.SetChildText(e, "b", "");
             d.SetRawText(d.AddChildElement(e, "c"), "<![CDATA[<b>]]>");
         },
         [](XmlDocument::ElementWriter& w) {
             w.attribute("id", "x");
             w.rawText("\rraw&amp;\r");
             w.leaf("a", "1");
             w.leaf("b", "");
             w.rawLeaf("c", "<![CDATA[<b>]]>");
         },
         "  <e id=\"x\">\rraw&amp;\r\r\n"
         "    <a>1</a>\r\n"
         "    <b/>\r\n"
         "    <c><![CDATA[<b>]]></c>\r\n"
         "  </e>\r\n"},
        {"nested elements: empty, with attributes, with children",
         [](XmlDocument& d, XmlNode* r) {
             XmlNode* e = d.AddChildElement(r, "e");
             XmlNode* s = d.AddChildElement(e, "S");
             XmlNode* i = d.AddChildElement(s, "I");
             d.SetChildText(i, "href", "h");
             d.AddChildElement(s, "L");
             XmlNode* p = d.AddChildElement(e, "P");
             d.SetAttributeText(p, "k", "v");
             d.SetChildText(e, "t", "x");
         },
         [](XmlDocument::ElementWriter& w) {
             w.open("S");
             w.open("I");
             w.leaf("href", "h");
             w.close();
             w.open("L");
             w.close();
             w.close();
             w.open("P");
             w.attribute("k", "v");
             w.close();
             w.leaf("t", "x");
         },
         "  <e>\r\n"
         "    <S>\r\n"
         "      <I>\r\n"
         "        <href>h</href>\r\n"
         "      </I>\r\n"
         "      <L/>\r\n"
         "    </S>\r\n"
         "    <P k=\"v\"/>\r\n"
         "    <t>x</t>\r\n"
         "  </e>\r\n"},
    };
    // The element sits between a child written before it and one added after it, so the streamed
    // output must fit between node output on both sides.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<r>\r\n"
                             "  <before>b</before>\r\n";
    const std::string tail = "  <after/>\r\n"
                             "</r>\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto viaNodes = [&](XmlDocument& d) {
            d.SetChildText(d.RootElement(), "before", "b");
            c.nodes(d, d.RootElement());
            d.AddChildElement(d.RootElement(), "after");
        };
        auto viaStream = [&](XmlDocument& d) {
            d.SetChildText(d.RootElement(), "before", "b");
            // streamElement writes out <before> first, then leaves the start tag of <e> open for
            // attributes.
            XmlDocument::ElementWriter w = d.streamElement(d.RootElement(), "e");
            c.streamed(w);
            // end() closes every level the case left open, <e> included.
            w.end();
            d.AddChildElement(d.RootElement(), "after");
        };
        const std::string expected = head + c.expected + tail;
        expectDocument<XmlDocument>([] { return readableDocument("r"); }, viaNodes, expected);
        expectDocument<XmlDocument>([] { return readableDocument("r"); }, viaStream, expected);
    }
}

TEST(XmlDocument, StreamedElementMisuse) {
    auto doc = readableDocument("r");
    {
        XmlDocument::ElementWriter w = doc->streamElement(doc->RootElement(), "e");
        w.leaf("a", "1");
        // After a child leaf the start tag of <e> is closed, so neither an attribute nor a text of
        // <e> can follow.
        EXPECT_THROW(w.attribute("late", "x"), std::logic_error);
        EXPECT_THROW(w.text("late"), std::logic_error);
        // checkOpen refuses any change to the tree while a writer is live.
        EXPECT_THROW(doc->AddChildElement(doc->RootElement(), "x"), std::logic_error)
            << "the document waits for the streamed element";
        w.end();
        EXPECT_THROW(w.leaf("b", "2"), std::logic_error) << "the writer is done";
    }
    // A new writer after an ended one: `first` must not act on the element `second` writes.
    XmlDocument::ElementWriter first = doc->streamElement(doc->RootElement(), "f");
    first.end();
    XmlDocument::ElementWriter second = doc->streamElement(doc->RootElement(), "g");
    EXPECT_THROW(first.leaf("x", "y"), std::logic_error) << "an ended writer stays ended";
    second.open("h"); // left open: the destructor ends it
    // The second writer is still open, so checkOpen refuses. The name would also match the written
    // <e> without regard to case.
    EXPECT_THROW(doc->SetChildText(doc->RootElement(), "E", "x"), std::logic_error);
}

TEST(XmlDocument, UnendedStreamedElementIsEndedByItsWriter) {
    auto doc = readableDocument("r");
    {
        // Leaving the scope runs the writer's destructor. It closes <i> in the short form, since
        // <i> has only an attribute, then closes <e> with an indented end tag because <e> has a
        // child.
        XmlDocument::ElementWriter w = doc->streamElement(doc->RootElement(), "e");
        w.open("i");
        w.attribute("k", "v");
    }
    EXPECT_EQ(doc->saveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                   "<r>\r\n"
                                   "  <e>\r\n"
                                   "    <i k=\"v\"/>\r\n"
                                   "  </e>\r\n"
                                   "</r>\r\n");
}

/*
 * Checks the XML reader on three points: what a well-formed document gives back, which malformed
 * ones it rejects, and how it treats a document type declaration. A parse result tests as true
 * when it holds a document and otherwise carries an error text, so each test looks at that before
 * going into the tree.
 */
#include "platform/core/Xml.h"

#include <gtest/gtest.h>

#include <string>

using namespace talon;

TEST(Xml, ReadsElementsAttributesAndText) {
    const auto parsed = XmlDocument::parse(R"(<?xml version="1.0" encoding="utf-8"?>
<!-- feed -->
<Feed version="2">
  <IDs storeLink="https://a.example/x?id=1&amp;l=en,https://b.example/y" empty="" spaced=" a, b ">
    <Note>first &lt;one&gt;<![CDATA[ & raw ]]></Note>
  </IDs>
  <Other/>
  <IDs storeLink="second"/>
</Feed>)");
    ASSERT_TRUE(parsed) << parsed.error;
    const XmlNode& root = parsed.document->root();
    EXPECT_EQ(root.name(), "Feed");
    EXPECT_EQ(root.attribute("version"), "2");
    // Only elements count as children: the line breaks between them add none.
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[1].name(), "Other");

    const auto ids = root.childrenNamed("IDs");
    ASSERT_EQ(ids.size(), 2u);
    // The entity is decoded to a plain ampersand, while the comma has no meaning to the parser and
    // stays.
    EXPECT_EQ(ids[0]->attribute("storeLink"), "https://a.example/x?id=1&l=en,https://b.example/y");
    EXPECT_EQ(ids[1]->attribute("storeLink"), "second");
    // Missing and empty are different; values are not trimmed.
    ASSERT_NE(ids[0]->findAttribute("empty"), nullptr);
    EXPECT_EQ(*ids[0]->findAttribute("empty"), "");
    EXPECT_EQ(ids[0]->findAttribute("storelink"), nullptr) << "names match exactly";
    EXPECT_FALSE(ids[0]->hasAttribute("missing"));
    EXPECT_EQ(ids[0]->attribute("missing", "fallback"), "fallback");
    EXPECT_EQ(ids[0]->attribute("spaced"), " a, b ");

    // Decoded text and the raw CDATA section are joined into one string, spaces included.
    EXPECT_EQ(ids[0]->childText("Note"), "first <one> & raw ");
    EXPECT_EQ(ids[0]->childText("Absent", "none"), "none");
    EXPECT_EQ(root.child("Absent"), nullptr);
}

TEST(Xml, MalformedDocumentsGiveErrors) {
    // Correctly nested and closed, so only the depth of 300 can be the reason for its rejection.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"plain text", "Internet error page"},
        {"unclosed", "<Feed><IDs a='1'>"},
        {"mismatched", "<Feed></IDs>"},
        {"unquoted attribute", "<Feed a=1/>"},
        {"two roots", "<Feed/><Feed/>"},
        {"text after root", "<Feed/>trailing"},
        {"duplicate attribute", "<Feed a='1' a='2'/>"},
        {"too deep", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = XmlDocument::parse(c.text);
        EXPECT_FALSE(parsed);
        EXPECT_FALSE(parsed.error.empty());
    }
    XmlLimits small;
    // The document is well formed but 13 bytes long, so the limit of 8 alone makes it fail.
    small.maxInputBytes = 8;
    EXPECT_FALSE(XmlDocument::parse("<Feed a='1'/>", small));
}

TEST(Xml, DoctypeIsSkippedAndEntitiesStayLiteral) {
    const auto parsed = XmlDocument::parse(R"(<?xml version="1.0"?>
<!DOCTYPE Feed [
  <!ENTITY lol "EXPANDED">
  <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY xxe SYSTEM "file:///etc/passwd">
]>
<Feed link="&lol2;">&xxe;&lol;</Feed>)");
    ASSERT_TRUE(parsed) << parsed.error;
    const XmlNode& root = parsed.document->root();
    // The declarations are passed over, so a reference to a declared entity stays as written:
    // nothing is expanded and no file is opened.
    EXPECT_EQ(root.attribute("link"), "&lol2;");
    EXPECT_EQ(root.text(), "&xxe;&lol;");
}

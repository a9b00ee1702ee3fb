// The property-list reader: values, malformed files, and the point and rectangle texts of sheets.
#include <gtest/gtest.h>

#include <string>

#include "engine/draw/PropertyList.h"

namespace {

using engine::parsePropertyList;
using engine::PlistValue;

// Puts a fragment between the XML prolog and the plist element, so a case spells out just its root
// value. The body goes in unescaped, which lets the malformed cases below pass broken markup
// through to the parser.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

TEST(PropertyList, ReadsEveryValueKindInsideADictionary) {
    auto root = parsePropertyList(wrap(R"(<dict>
        <key>name</key><string>star &amp; moon</string>
        <key>count</key><integer>-12</integer>
        <key>duration</key><real>1.5e0</real>
        <key>on</key><true/>
        <key>off</key><false/>
        <key>list</key><array><integer>1</integer><string>two</string><dict/></array>
        <key>blob</key><data>
            AAEC
        </data>
        <key>count</key><integer>7</integer>
    </dict>)"));
    // The fatal form stops the test here if parsing failed, since the checks below dereference the
    // root.
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isDictionary());
    EXPECT_EQ(root->find("name")->asString(), "star & moon");
    EXPECT_EQ(root->find("count")->asInt(), 7) << "a repeated key keeps its last value";
    EXPECT_DOUBLE_EQ(root->find("duration")->asDouble(), 1.5);
    EXPECT_TRUE(root->find("on")->asBool());
    // The fallback passed is true, so a false answer has to come from the stored value and not
    // from the default.
    EXPECT_FALSE(root->find("off")->asBool(true));
    const PlistValue* list = root->find("list");
    ASSERT_EQ(list->items().size(), 3u);
    EXPECT_EQ(list->items()[1].asString(), "two");
    EXPECT_TRUE(list->items()[2].isDictionary());
    // A data element comes back as its base64 text with the surrounding line breaks and
    // indentation gone; it is not decoded to bytes.
    EXPECT_EQ(root->find("blob")->asString(), "AAEC");
    EXPECT_EQ(root->find("missing"), nullptr);
    // Eight keys are written but count appears twice, so seven entries remain.
    EXPECT_EQ(root->entries().size(), 7u);
    EXPECT_EQ(root->entries().front().first, "name") << "entries keep file order";
}

TEST(PropertyList, LenientReadersConvertNumericTextAndFallBackOtherwise) {
    struct Case {
        PlistValue value;
        double asDouble;
        int asInt;
        bool asBool;
    };
    // The expected -1 and false are the fallbacks passed in the loop. " 0.25 " shows the
    // conversions differing: spaces are ignored, the double is 0.25, the int is cut to 0, yet the
    // bool is true because the number is not zero. 3e12 reads as a double but is too large for an
    // int, so asInt falls back.
    const Case cases[] = {
        {PlistValue::makeString("42"), 42, 42, true},
        {PlistValue::makeString(" 0.25 "), 0.25, 0, true},
        {PlistValue::makeString("12px"), -1, -1, false},
        {PlistValue::makeString("true"), -1, -1, true},
        {PlistValue::makeReal(3e12), 3e12, -1, true},
        {PlistValue::makeInteger(0), 0, 0, false},
        {PlistValue::makeArray({}), -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.asString("<array>"));
        EXPECT_DOUBLE_EQ(c.value.asDouble(-1), c.asDouble);
        EXPECT_EQ(c.value.asInt(-1), c.asInt);
        EXPECT_EQ(c.value.asBool(false), c.asBool);
    }
}

TEST(PropertyList, RefusesMalformedListsWithAReason) {
    // Two hundred nested arrays with matching end tags are well-formed XML, so this case is
    // refused for its depth and not for its syntax.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<array>";
    for (int i = 0; i < 200; ++i) deep += "</array>";
    const std::string cases[] = {
        "",
        "not xml at all",
        wrap("<dict><key>a</key><string>unterminated</dict>"),
        wrap("<dict><key>a</key></dict>"),
        wrap("<dict><string>no key</string></dict>"),
        wrap("<dict><key>n</key><integer>12abc</integer></dict>"),
        wrap("<dict><key>n</key><real></real></dict>"),
        wrap("<dict><key>x</key><banana/></dict>"),
        wrap(""),
        wrap(deep),
    };
    for (const std::string& xml : cases) {
        // Shortens the trace; the nested case alone runs to more than 3,000 characters.
        SCOPED_TRACE(xml.substr(0, 120));
        // Declared inside the loop so that a reason left by one case cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_FALSE(parsePropertyList(xml, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PropertyList, NeverExpandsAnEntityThatReadsALocalFile) {
    auto root = parsePropertyList(
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<plist><dict><key>a</key><string>[&x;]</string></dict></plist>");
    // Either outcome passes: the parser may refuse the document, or read it without pulling the
    // file's text into the string. The word "root" serves as the sign that the file was read.
    if (root) {
        ASSERT_TRUE(root->find("a"));
        EXPECT_EQ(root->find("a")->asString().find("root"), std::string::npos);
    }
}

TEST(PropertyList, PointSizeAndRectangleTexts) {
    engine::Rect r;
    EXPECT_TRUE(engine::parseRectString("{{2,3},{40,50}}", r));
    EXPECT_EQ(r, engine::Rect(2, 3, 40, 50));
    EXPECT_TRUE(engine::parseRectString(" { { 1.5 , -2 } , { 0 , 7 } } ", r));
    EXPECT_EQ(r, engine::Rect(1.5f, -2, 0, 7));
    engine::Vec2 p;
    EXPECT_TRUE(engine::parsePointString("{-1,0.5}", p));
    EXPECT_EQ(p, engine::Vec2(-1, 0.5f));
    engine::Size s;
    EXPECT_TRUE(engine::parseSizeString("{24,34}", s));
    EXPECT_EQ(s, engine::Size(24, 34));

    // A failed parse must leave the output as it was, so callers can preset a default. Each bad
    // text starts from this rectangle and has to end with it.
    const engine::Rect before(9, 9, 9, 9);
    for (const char* bad : {"", "{}", "{1,2}", "{{1,2},{3}}", "{{1,2},{3,4}", "{{1,2},{3,4},{5,6}}",
                            "{{a,2},{3,4}}", "{{1,2},{3,4}}x", "}{"}) {
        SCOPED_TRACE(bad);
        engine::Rect out = before;
        EXPECT_FALSE(engine::parseRectString(bad, out));
        EXPECT_EQ(out, before);
    }
    // A point takes exactly two plain numbers: a third one or a nested pair is refused.
    EXPECT_FALSE(engine::parsePointString("{1,2,3}", p));
    EXPECT_FALSE(engine::parsePointString("{{1,2},3}", p));
}

}  // namespace

// The XML plist reader: value kinds, forgiving accessors, and inputs it must survive or refuse.

#include <gtest/gtest.h>

#include "engine/graphics/plist.hpp"

using namespace engine;

namespace {

// Checks the plist reader through its results: text goes into parsePlist, and the tests read the
// returned value tree or the error text. Most inputs are a fragment placed by wrap() inside a full
// header and plist element. The fragment is inserted unescaped, so a test can pass markup,
// entities or deliberately broken nesting. Further tests send a built tree through writePlist and
// back, and check the parser for geometry strings.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

TEST(PlistTest, ReadsEveryValueKindWithNesting) {
    // The string mixes named entities, a decimal reference (65 is A), a hexadecimal one (42 is B)
    // and a CDATA section; the pieces must join into one value. The data element is broken over
    // indented lines, so whitespace has to be skipped before decoding.
    auto v =
        parsePlist(wrap("<dict>"
                        "<key>s</key><string>a &amp; b &lt;c&gt; &#65;&#x42; <![CDATA[<raw>]]></string>"
                        "<key>i</key><integer>-42</integer>"
                        "<key>r</key><real>1.5E2</real>"
                        "<key>t</key><true/><key>f</key><false/>"
                        "<key>d</key><date>2024-01-02T03:04:05Z</date>"
                        "<key>bytes</key><data>\n  SGVs\n  bG8=\n</data>"
                        "<key>list</key><array><integer>1</integer><dict><key>deep</key><string> x "
                        "</string></dict><array/></array>"
                        "<key>empty</key><dict/>"
                        "</dict>"));
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(v);
    const PlistValue& root = *v;
    EXPECT_EQ(root["s"].asString(), "a & b <c> AB <raw>");
    EXPECT_EQ(root["i"].asInt(), -42);
    EXPECT_DOUBLE_EQ(root["r"].asDouble(), 150.0);
    EXPECT_TRUE(root["t"].asBool());
    // The fallback is true here, so false can only come from the parsed element and not from a
    // failed lookup.
    EXPECT_FALSE(root["f"].asBool(true));
    EXPECT_EQ(root["d"].asString(), "2024-01-02T03:04:05Z");
    // begin() and end() come from two separate calls, so asData() must refer to the same stored
    // bytes both times.
    EXPECT_EQ(std::string(root["bytes"].asData().begin(), root["bytes"].asData().end()), "Hello");
    // The size is asserted first because the checks below index elements 1 and 2.
    ASSERT_EQ(root["list"].size(), 3u);
    EXPECT_EQ(root["list"].at(1)["deep"].asString(), " x ") << "whitespace inside a string is kept";
    EXPECT_TRUE(root["list"].at(2).isArray());
    EXPECT_TRUE(root["empty"].isDict());
    EXPECT_EQ(root.members().front().first, "s") << "members keep file order";
}

TEST(PlistTest, AccessorsAreForgiving) {
    auto v =
        parsePlist(wrap("<dict><key>realInt</key><real>770</real><key>intFloat</key><integer>3</integer>"
                        "<key>numText</key><string> 2.5 </string><key>yes</key><string>YES</string>"
                        "<key>dup</key><integer>1</integer><key>dup</key><integer>2</integer></dict>"));
    ASSERT_TRUE(v);
    // Numbers convert across kinds: a real reads as an integer and an integer as a float. Text is
    // parsed too, with the blanks around 2.5 ignored.
    EXPECT_EQ((*v)["realInt"].asInt(), 770);
    EXPECT_FLOAT_EQ((*v)["intFloat"].asFloat(), 3.0f);
    EXPECT_FLOAT_EQ((*v)["numText"].asFloat(), 2.5f);
    EXPECT_TRUE((*v)["yes"].asBool());
    EXPECT_EQ((*v)["dup"].asInt(), 2) << "the last duplicate wins";
    EXPECT_EQ((*v)["missing"].asInt(), 0);
    // A missing key gives a value that can itself be indexed, so a chain of lookups needs no check
    // at each step.
    EXPECT_EQ((*v)["missing"]["deeper"].asString(), "");
    EXPECT_FALSE((*v)["missing"].asBool());
    EXPECT_EQ((*v)["yes"].asInt(7), 7) << "a non-numeric string reads as the fallback";
}

TEST(PlistTest, SurvivesBomCrlfAndOldDoctype) {
    // Written out in full because wrap() supplies its own header. The byte order mark must come
    // before the XML declaration, and the entity sits in a key, so the lookup below uses the
    // decoded name.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST "
        "1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n<plist version=\"1.0\">\r\n<dict>\r\n"
        "\t<key>a&amp;b</key>\r\n\t<string>v</string>\r\n</dict>\r\n</plist>\r\n";
    auto v = parsePlist(text);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["a&b"].asString(), "v");
}

TEST(PlistTest, RefusesWhatIsNotAnXmlPlist) {
    struct Case {
        const char* what;
        std::string text;
        // A fragment the error text must contain, so rewording a parser message can break this
        // test.
        const char* reason;
    };
    // The binary case passes its length of 10, since a plain C string would end at the embedded
    // zero byte after 8.
    const Case cases[] = {
        {"binary", std::string("bplist00\0\x01", 10), "binary"},
        {"ascii", "  { key = value; }", "ASCII"},
        {"broken xml", wrap("<dict><key>a</key><string>b</dict>"), "XML"},
        {"key without value", wrap("<dict><key>a</key></dict>"), "no value"},
        {"value without key", wrap("<dict><string>b</string></dict>"), "no key"},
        {"bad integer", wrap("<integer>12abc</integer>"), "integer"},
        {"bad base64", wrap("<data>@@@@</data>"), "base64"},
        {"no plist element", "<?xml version=\"1.0\"?><dict/>", "plist"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by an earlier case can't satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(parsePlist(c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PlistTest, WrittenPlistsReadBackTheSame) {
    PlistValue root = PlistValue::makeDict();
    root.set("name", PlistValue::makeString("x & <y>"));
    root.set("n", PlistValue::makeInteger(5));
    // 0.1 has no exact binary form, so the writer must print enough digits for the double to come
    // back.
    root.set("f", PlistValue::makeReal(0.1));
    root.set("on", PlistValue::makeBool(true));
    PlistValue list = PlistValue::makeArray();
    // The list is filled before set() receives it, so the result doesn't depend on whether set()
    // copies. The bytes include 0 and 250, which plain text could not carry.
    list.push(PlistValue::makeData({0, 1, 2, 250}));
    root.set("list", list);
    auto back = parsePlist(writePlist(root));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["name"].asString(), "x & <y>");
    EXPECT_EQ((*back)["n"].asInt(), 5);
    EXPECT_DOUBLE_EQ((*back)["f"].asDouble(), 0.1);
    EXPECT_TRUE((*back)["on"].asBool());
    EXPECT_EQ((*back)["list"].at(0).asData(), (std::vector<std::uint8_t>{0, 1, 2, 250}));
}

TEST(PlistTest, GeometryStrings) {
    struct Case {
        const char* text;
        int count;
        float expected[4];
    };
    const Case cases[] = {
        {"{{252, 1},{251, 181}}", 4, {252, 1, 251, 181}},
        {"{0.5,-37.5}", 2, {0.5f, -37.5f, 0, 0}},
        {"{ 3 , 4 }", 2, {3, 4, 0, 0}},
        {"", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The slots start at 9 so that untouched ones show up. For two numbers the count is 2, yet
        // slots 2 and 3 must read 0, so the parser has to clear what it doesn't fill.
        float out[4] = {9, 9, 9, 9};
        EXPECT_EQ(parseGeometryNumbers(c.text, out, 4), c.count) << c.text;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.text << " #" << i;
    }
}

}  // namespace

// vorla.xml as the build makes it: xscreensaver's page for vorla offers every setting with a flag,
// with the table's range, default and choices, and every argument it can pass is one vorla takes.
#include "app/command_line.h"
// MATE's entry runs the same command under the same name.
#include "host/xscreensaver/mate_screensaver_entry.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Closing tags are kept as elements too, with the slash in their name and no attributes. Values
// are the raw text between the quotes, with entities left undecoded.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The elements of the page in their order; "/select" marks the end of a chooser.
std::vector<Element> ReadPage() {
    std::ifstream in(VORLA_XML_FILE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // str() returns a new string on each call, so the iterators below need this one copy to take
    // both their begin and end from.
    const std::string xml = text.str();
    std::vector<Element> elements;
    // Group 1 takes the optional slash with the name, group 2 the whole run of attributes. A
    // declaration or a comment opener does not match, as "<" must be followed by a slash, a
    // lower-case letter or an underscore; a tag written inside a comment would still be listed.
    const std::regex tag(R"(<(/?[a-z_]+)((?:\s+[-_a-z]+="[^"]*")*)\s*/?>)");
    // The "re" delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    const std::regex attribute(R"re(([-_a-z]+)="([^"]*)")re");
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), tag); t != std::sregex_iterator(); ++t) {
        Element e{(*t)[1], {}};
        // A named copy, since the inner iterator keeps pointing into the string it searches.
        const std::string attributes = (*t)[2];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a)
            e.attributes[(*a)[1]] = (*a)[2];
        elements.push_back(e);
    }
    return elements;
}

// The result points into the page, so it holds only while that vector lives unchanged; the chooser
// check relies on this to turn it into an index. The first match wins, and elements without an id
// are passed over.
const Element* FindElement(const std::vector<Element>& page, const std::string& name, const std::string& id) {
    for (const Element& e : page)
        if (e.name == name && e.attributes.count("id") && e.attributes.at("id") == id) return &e;
    return nullptr;
}

std::string Lower(std::string text) {
    // The cast keeps a negative char out of tolower, where it would be undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using Overrides = std::vector<std::pair<std::string, std::string>>;

// What vorla makes of the words of one argument of the page.
Overrides Parsed(const std::string& argument) {
    std::vector<std::string> words;
    std::istringstream in(argument);
    for (std::string w; in >> w;) words.push_back(w);
    return vorla::app::ParseCommandLine(words, nullptr).overrides;
}

TEST(VorlaXml, OffersEverySettingWithItsRangeDefaultAndChoices) {
    std::vector<Element> page = ReadPage();
    ASSERT_FALSE(page.empty()) << VORLA_XML_FILE;
    ASSERT_EQ(page[0].name, "screensaver");
    EXPECT_EQ(page[0].attributes.at("name"), "vorla");
    EXPECT_EQ(page[0].attributes.at("_label"), "Kel Vorla");
    ASSERT_GT(page.size(), 1u);
    EXPECT_EQ(page[1].name, "command");
    // The [] gives an empty text where "arg" is missing, so the comparison fails without a throw;
    // since it may insert, the page cannot be const.
    EXPECT_EQ(page[1].attributes["arg"], "--root"); // the daemon's window, as xscreensaver passes it
    int offered = 0;
    for (const SettingDescription& s : Settings) {
        const std::string id = Lower(s.key);
        const std::string flag = s.flag ? s.flag : "";
        // All three kinds are looked up first, so that a setting without a flag is shown to be
        // absent in every form.
        const auto number = FindElement(page, "number", id);
        const auto select = FindElement(page, "select", id);
        const auto boolean = FindElement(page, "boolean", id);
        if (!s.flag) {
            EXPECT_FALSE(number || select || boolean) << s.key << " has no flag to pass";
            continue;
        }
        ++offered;
        // Tested before the choices, so an on/off setting must be a checkbox even if it has
        // choices as well.
        if (IsOnOff(s)) {
            ASSERT_TRUE(boolean) << s.key;
            EXPECT_EQ(boolean->attributes.at("_label"), s.label);
            EXPECT_EQ(Parsed(boolean->attributes.at("arg-set")), (Overrides{{s.key, "1"}})) << s.key;
        } else if (!s.choices.empty()) {
            ASSERT_TRUE(select) << s.key;
            // Options follow their chooser in the order of the values. With the select at index 10
            // and a range of 0 to 2, the options are 11 to 13 and i ends at 14, where "/select"
            // must stand.
            size_t i = static_cast<size_t>(select - page.data()) + 1;
            for (int32_t value = s.low; value <= s.high; ++value, ++i) {
                // Stops the test before page[i] reads past the end of a page cut short.
                ASSERT_LT(i, page.size());
                const Element& option = page[i];
                ASSERT_EQ(option.name, "option") << s.key << " " << value;
                EXPECT_EQ(option.attributes.at("_label"),
                          s.choices[static_cast<size_t>(value - s.low)].label);
                // The default passes nothing (run by xscreensaver, Vorla takes the default itself).
                if (value == s.defaultValue)
                    EXPECT_EQ(option.attributes.count("arg-set"), 0u) << s.key << " " << value;
                else
                    EXPECT_EQ(Parsed(option.attributes.at("arg-set")),
                              (Overrides{{s.key, std::to_string(value)}}))
                        << s.key << " " << value;
            }
            EXPECT_EQ(page[i].name, "/select") << s.key << " offers more choices than its values";
        } else {
            ASSERT_TRUE(number) << s.key;
            const auto& a = number->attributes;
            EXPECT_EQ(a.at("_label"), s.label);
            EXPECT_EQ(a.at("low"), std::to_string(s.low)) << s.key;
            EXPECT_EQ(a.at("high"), std::to_string(s.high)) << s.key;
            EXPECT_EQ(a.at("default"), std::to_string(s.defaultValue)) << s.key;
            std::string arg = a.at("arg");
            const size_t percent = arg.find('%');
            ASSERT_NE(percent, std::string::npos) << s.key;
            // Both ends of the range go through the argument as the panel would pass them: "--x %"
            // with a low of 1 becomes "--x 1". Each round replaces the sign in a fresh copy, so
            // the position found once stays right.
            for (int32_t value : {s.low, s.high})
                EXPECT_EQ(Parsed(std::string(arg).replace(percent, 1, std::to_string(value))),
                          (Overrides{{s.key, std::to_string(value)}}))
                    << s.key;
        }
    }
    // Pins the number of settings with a flag; giving one to another setting means changing this
    // count. Without it, a table with no flags at all would pass the loop.
    EXPECT_EQ(offered, 7);
}

// The panel's text ends as every stock hack's does, with its authors and year, and says which
// settings a run from the panel takes.
TEST(VorlaXml, DescriptionEndsWithTheAuthorsAndTheYear) {
    std::ifstream in(VORLA_XML_FILE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch found;
    const std::string xml = text.str();
    // The text must start on the line after the opening tag and hold no other tag. The match
    // refers into xml, which therefore has to be a named string.
    ASSERT_TRUE(std::regex_search(xml, found, std::regex(R"(<_description>\n([^<]*)\n  </_description>)")));
    const std::string description = found[1];
    EXPECT_TRUE(std::regex_search(description, std::regex(R"(\n\nWritten by [A-Z][^;\n]+; 20[0-9][0-9]\.$)")))
        << description;
    EXPECT_NE(description.find("takes every setting from this page"), std::string::npos) << description;
}

// MATE's screen saver lists the entry under the name xscreensaver's page gives and runs the same
// command, which vorla takes as the hack's own: into $XSCREENSAVER_WINDOW.
TEST(MateScreensaverEntry, RunsTheHacksCommandUnderItsName) {
    const std::string entry =
        vorla::host::xscreensaver::MateScreensaverEntry("/usr/libexec/xscreensaver/vorla");
    std::map<std::string, std::string> keys;
    std::istringstream in(entry);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        EXPECT_TRUE(keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << line;
    }
    const std::vector<Element> page = ReadPage();
    ASSERT_FALSE(page.empty());
    const Element& screensaver =
        *std::find_if(page.begin(), page.end(), [](const Element& e) { return e.name == "screensaver"; });
    const Element& command =
        *std::find_if(page.begin(), page.end(), [](const Element& e) { return e.name == "command"; });
    EXPECT_EQ(keys["Name"], screensaver.attributes.at("_label"));
    EXPECT_EQ(keys["Exec"], "/usr/libexec/xscreensaver/vorla " + command.attributes.at("arg"));
    EXPECT_EQ(keys["TryExec"], "/usr/libexec/xscreensaver/vorla");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Categories"], "Screensaver;");
    EXPECT_EQ(keys["OnlyShowIn"], "MATE;");
    const vorla::app::CommandLine run =
        vorla::app::ParseCommandLine({command.attributes.at("arg")}, "0x400001");
    EXPECT_EQ(run.mode, vorla::app::RunMode::InWindow);
    EXPECT_EQ(run.windowId, 0x400001u);
}

} // namespace

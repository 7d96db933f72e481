// The documents held to the code: every key, option and the default face that a document states
// is the program's, in the code's order, and says what the code does. A document that leaves one
// out, names one the code does not have, or says another thing of it fails, naming the document
// and the line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "named_case.h"
#include "scene_facts/controls.h"

namespace {

struct Line {
    int number;  // from 1, as editors count
    std::string text;
};

struct Document {
    std::string name;  // as a failure names it
    std::vector<Line> lines;
};

Document documentOfText(const std::string& name, const std::string& text) {
    Document document{name, {}};
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        document.lines.push_back({number, line});
    }
    return document;
}

Document sourceDocument(const std::string& path) {
    std::ifstream in(std::string(GEOCENTRIC_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return documentOfText(path, text.str());
}

// What a program prints for --help, as a document.
Document helpOf(const std::string& program) {
    const std::string command = program + " --help";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char chunk[4096];
    for (std::size_t got; pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
        text.append(chunk, got);
    }
    const std::size_t slash = program.rfind('/');
    return documentOfText(program.substr(slash + 1) + " --help", text);
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// roff's escapes and quotes dropped: \- is a dash, \fB and the like change the font.
std::string plainRoff(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == '-') {
                plain += '-';
                ++i;
            } else if (text[i + 1] == 'f' && i + 2 < text.size()) {
                i += 2;
            } else if (text[i + 1] == '(' && i + 3 < text.size()) {
                i += 3;
            }
        } else if (text[i] != '"') {
            plain += text[i];
        }
    }
    return plain;
}

// One entry of a list in a document: what it is about (a key, an option), what it says of it, and
// where it starts.
struct Entry {
    std::string tag;
    std::string text;
    int line;
};

struct Listing {
    bool found = false;
    int line = 0;  // the heading's
    std::vector<Entry> entries;
};

// A Markdown table under a heading: each row's first cell and the rest.
Listing markdownTable(const Document& document, const std::string& heading) {
    Listing listing;
    bool inTable = false;
    for (const Line& line : document.lines) {
        if (!listing.found) {
            if (line.text == heading) listing = {true, line.number, {}};
            continue;
        }
        if (line.text.rfind('|', 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        const std::size_t bar = line.text.find(" | ", 2);
        if (line.text.rfind("|-", 0) == 0 || bar == std::string::npos) continue;  // the rule
        std::string rest = line.text.substr(bar + 3);
        if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, " |") == 0)
            rest.resize(rest.size() - 2);
        listing.entries.push_back({line.text.substr(2, bar - 2), rest, line.number});
    }
    // The header row names the columns.
    if (!listing.entries.empty()) listing.entries.erase(listing.entries.begin());
    return listing;
}

// A manual page's section of tagged paragraphs: each .TP's tag (the first word of a .BR or .BI
// tag, which pairs the name with its value) and the lines after it, up to a .PP.
Listing roffSection(const Document& document, const std::string& section) {
    Listing listing;
    bool tagNext = false;
    bool inParagraph = false;
    for (const Line& line : document.lines) {
        if (!listing.found) {
            if (line.text == ".SH " + section) listing = {true, line.number, {}};
            continue;
        }
        if (line.text.rfind(".SH", 0) == 0) break;
        if (line.text == ".TP") {
            tagNext = true;
        } else if (tagNext) {
            tagNext = false;
            inParagraph = true;
            const std::size_t space = line.text.find(' ');
            const std::string macro = line.text.substr(0, space);
            std::string tag = space == std::string::npos ? "" : line.text.substr(space + 1);
            if (macro == ".BR" || macro == ".BI" || macro == ".IR")
                tag = tag.substr(0, tag.find(' '));
            listing.entries.push_back({plainRoff(tag), "", line.number});
        } else if (line.text.rfind(".PP", 0) == 0) {
            inParagraph = false;
        } else if (inParagraph) {
            listing.entries.back().text += plainRoff(line.text) + " ";
        }
    }
    return listing;
}

// A plain-text list under a line of its own: each entry two spaces in, its tag apart from its
// text by two spaces or more, lines indented further going on with its text; a blank line or
// one less indented ends it.
Listing indentedList(const Document& document, const std::string& heading) {
    Listing listing;
    for (const Line& line : document.lines) {
        if (!listing.found) {
            if (line.text == heading) listing = {true, line.number, {}};
            continue;
        }
        if (line.text.rfind("  ", 0) != 0 || line.text.size() < 3) break;
        const std::size_t text = line.text.find_first_not_of(' ');
        if (text > 2) {
            if (listing.entries.empty()) break;
            listing.entries.back().text += " " + line.text.substr(text);
            continue;
        }
        // A tag that reaches the text's column stands alone, its text below it.
        const std::size_t gap = line.text.find("  ", 2);
        if (gap == std::string::npos) {
            listing.entries.push_back({line.text.substr(2), "", line.number});
            continue;
        }
        listing.entries.push_back({line.text.substr(2, gap - 2),
                                   line.text.substr(line.text.find_first_not_of(' ', gap)),
                                   line.number});
    }
    return listing;
}

// Whether the words stand in the text as words of their own, case aside.
bool says(const std::string& text, const std::string& words) {
    const std::string haystack = lowered(text);
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = haystack.find(words); at != std::string::npos;
         at = haystack.find(words, at + 1)) {
        const bool startsWord = at == 0 || !isWordChar(haystack[at - 1]);
        const std::size_t end = at + words.size();
        const bool endsWord = end == haystack.size() || !isWordChar(haystack[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

// What a document must say of a key that does this, and what it must not.
struct Meaning {
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
};

Meaning meaningOf(KeyAction action) {
    switch (action) {
        case KeyAction::fasterXy:
            return {{"faster", "x and y"}, {"slower", "z"}};
        case KeyAction::slowerXy:
            return {{"slower", "x and y"}, {"faster", "z"}};
        case KeyAction::fasterZ:
            return {{"faster", "z"}, {"slower", "x and y"}};
        case KeyAction::slowerZ:
            return {{"slower", "z"}, {"faster", "x and y"}};
        case KeyAction::nearer:
            return {{"nearer"}, {"away", "farther"}};
        case KeyAction::farther:
            return {{"away"}, {"nearer"}};
    }
    return {};
}

std::string where(const Document& document, int line) {
    return document.name + ":" + std::to_string(line);
}

struct KeysCase : NamedCase {
    std::function<Document()> document;
    std::function<Listing(const Document&)> keys;
};

class KeysDocumented : public ::testing::TestWithParam<KeysCase> {};

TEST_P(KeysDocumented, AsTheCodeTakesThem) {
    const Document document = GetParam().document();
    ASSERT_FALSE(document.lines.empty()) << document.name << " is missing or empty";
    const Listing listing = GetParam().keys(document);
    ASSERT_TRUE(listing.found) << document.name << " has no list of the keys";
    std::size_t next = 0;
    for (const KeyControl& key : KEY_CONTROLS) {
        if (next >= listing.entries.size() ||
            lowered(listing.entries[next].tag) != lowered(key.name)) {
            const int at =
                next < listing.entries.size() ? listing.entries[next].line : listing.line;
            ADD_FAILURE() << where(document, at) << ": the key '" << key.name
                          << "' should be listed here, in the order of the code's keys";
            continue;
        }
        const Entry& entry = listing.entries[next++];
        const Meaning meaning = meaningOf(key.action);
        for (const std::string& word : meaning.said) {
            EXPECT_TRUE(says(entry.text, word))
                << where(document, entry.line) << ": the key '" << key.name << "' should say '"
                << word << "': " << entry.text;
        }
        for (const std::string& word : meaning.unsaid) {
            EXPECT_FALSE(says(entry.text, word))
                << where(document, entry.line) << ": the key '" << key.name
                << "' does not do what '" << word << "' says: " << entry.text;
        }
    }
    for (; next < listing.entries.size(); ++next) {
        ADD_FAILURE() << where(document, listing.entries[next].line) << ": '"
                      << listing.entries[next].tag << "' is no key of the program's";
    }
}

const KeysCase keysCases[] = {
    {{"Readme"},
     [] { return sourceDocument("README.md"); },
     [](const Document& d) { return markdownTable(d, "## Keys"); }},
    {{"ManualPage"},
     [] { return sourceDocument("packaging/geocentric.6"); },
     [](const Document& d) { return roffSection(d, "KEYS"); }},
    {{"WindowsReadme"},
     [] { return sourceDocument("packaging/windows/README.txt"); },
     [](const Document& d) { return indentedList(d, "Keys"); }},
    {{"Help"},
     [] { return helpOf(GEOCENTRIC_PROGRAM); },
     [](const Document& d) { return indentedList(d, "Keys in the window:"); }},
};

INSTANTIATE_TEST_SUITE_P(Documents, KeysDocumented, ::testing::ValuesIn(keysCases), caseName);

// The options a list names: the first word of each entry's tag.
template <std::size_t N>
void expectOptions(const Document& document, const Listing& listing,
                   const OptionFact (&options)[N]) {
    ASSERT_TRUE(listing.found) << document.name << " has no list of the options";
    std::size_t next = 0;
    for (const OptionFact& option : options) {
        // The name alone, without the value: "--images FOLDER", "--sun[=TIME]".
        const std::string tag = next < listing.entries.size()
                                    ? listing.entries[next].tag.substr(
                                          0, listing.entries[next].tag.find_first_of(" [="))
                                    : "";
        if (tag != option.name) {
            const int at =
                next < listing.entries.size() ? listing.entries[next].line : listing.line;
            ADD_FAILURE() << where(document, at) << ": the option " << option.name
                          << " should be listed here, in the order of the code's options";
            continue;
        }
        ++next;
    }
    for (; next < listing.entries.size(); ++next) {
        ADD_FAILURE() << where(document, listing.entries[next].line) << ": '"
                      << listing.entries[next].tag << "' is no option of the program's";
    }
}

TEST(OptionsDocumented, InTheManualPages) {
    const Document program = sourceDocument("packaging/geocentric.6");
    expectOptions(program, roffSection(program, "OPTIONS"), PROGRAM_OPTIONS);
    const Document converter = sourceDocument("packaging/geocentric-earth.6");
    expectOptions(converter, roffSection(converter, "OPTIONS"), CONVERTER_OPTIONS);
}

TEST(OptionsDocumented, InTheUsage) {
    const Document program = helpOf(GEOCENTRIC_PROGRAM);
    expectOptions(program, indentedList(program, ""), PROGRAM_OPTIONS);
    const Document converter = helpOf(GEOCENTRIC_CONVERTER);
    expectOptions(converter, indentedList(converter, ""), CONVERTER_OPTIONS);
}

// The README names every option of the program's, and those of the converter's that take a value
// (it leaves --help to tell the rest).
TEST(OptionsDocumented, InTheReadme) {
    const Document readme = sourceDocument("README.md");
    const auto named = [&readme](const std::string& option) {
        return std::any_of(readme.lines.begin(), readme.lines.end(),
                           [&option](const Line& line) { return says(line.text, option); });
    };
    for (const OptionFact& option : PROGRAM_OPTIONS) {
        EXPECT_TRUE(named(option.name)) << readme.name << " never names " << option.name;
    }
    for (const OptionFact& option : CONVERTER_OPTIONS) {
        if (*option.value == '\0') continue;
        EXPECT_TRUE(named(option.name)) << readme.name << " never names " << option.name;
    }
}

// "20,10" for 20 E, 10 N, as --centre takes it.
std::string defaultFace() {
    const auto degrees = [](double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    };
    return degrees(DEFAULT_FACING_LONGITUDE) + "," + degrees(DEFAULT_FACING_LATITUDE);
}

// Where a document tells --centre, it tells the default face: within the lines from its mention to
// the next blank line, the face and no other.
struct FaceCase : NamedCase {
    std::function<Document()> document;
    std::string mention;  // the text that begins the telling
};

class DefaultFaceDocumented : public ::testing::TestWithParam<FaceCase> {};

TEST_P(DefaultFaceDocumented, AsTheDefaultImageFacesIt) {
    const Document document = GetParam().document();
    ASSERT_FALSE(document.lines.empty()) << document.name << " is missing or empty";
    std::size_t first = 0;
    while (first < document.lines.size() &&
           document.lines[first].text.find(GetParam().mention) == std::string::npos) {
        ++first;
    }
    ASSERT_LT(first, document.lines.size())
        << document.name << " never tells " << GetParam().mention;
    std::string told;
    std::size_t last = first;
    const auto endsTheTelling = [](const std::string& text) {
        return text.empty() || text.rfind(".TP", 0) == 0 || text.rfind("  --", 0) == 0;
    };
    for (; last < document.lines.size() &&
           (last == first || !endsTheTelling(document.lines[last].text));
         ++last) {
        told += plainRoff(document.lines[last].text) + " ";
    }
    const std::string face = defaultFace();
    EXPECT_TRUE(says(told, face)) << where(document, document.lines[first].number)
                                  << ": the default face should be " << face << ": " << told;
    // Any other pair of degrees there is a stale default, but for the examples' own.
    for (std::size_t at = told.find(','); at != std::string::npos; at = told.find(',', at + 1)) {
        std::size_t start = at;
        while (start > 0 && (std::isdigit(static_cast<unsigned char>(told[start - 1])) != 0 ||
                             told[start - 1] == '-' || told[start - 1] == '.')) {
            --start;
        }
        std::size_t end = at + 1;
        while (end < told.size() && (std::isdigit(static_cast<unsigned char>(told[end])) != 0 ||
                                     told[end] == '-' || told[end] == '.')) {
            ++end;
        }
        if (start == at || end == at + 1) continue;
        const std::string pair = told.substr(start, end - start);
        EXPECT_EQ(pair, face) << where(document, document.lines[first].number)
                              << ": another face where the default is told";
    }
}

const FaceCase faceCases[] = {
    {{"Readme"}, [] { return sourceDocument("README.md"); }, "`--centre LON,LAT` names"},
    {{"ConverterManualPage"},
     [] { return sourceDocument("packaging/geocentric-earth.6"); },
     ".BI \\-\\-centre"},
    {{"ConverterHelp"}, [] { return helpOf(GEOCENTRIC_CONVERTER); }, "  --centre"},
};

INSTANTIATE_TEST_SUITE_P(Documents, DefaultFaceDocumented, ::testing::ValuesIn(faceCases),
                         caseName);

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Every file of src/<folder>/ keeps its code in namespace <folder>: what a file defines
// outside it is reported. At the global scope a file may only include, open its folder's
// namespace, declare a type that lives elsewhere (a Qt class, a C library's struct, or
// another folder's class inside that folder's namespace). The two programs' main.cpp are
// where a program starts and stay outside.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text with its comments, string and character literals blanked, lines kept.
std::string codeOnly(const std::string& text)
{
    // Each pass takes one comment, one literal or one plain character and moves i past it.
    // Newlines in comments are kept, so a line number in the result is still the line number in
    // the file.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            // Stops on the newline, not after it, so the next pass copies it and the line count
            // holds. Without a newline the comment runs to the end of the text.
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(text.find("*/", i + 2), text.size() - 2) + 2;
            for (; i < end; ++i)
                out += text[i] == '\n' ? '\n' : ' ';
        } else if (text.compare(i, 2, "R\"") == 0
            && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            // A raw string ends only at its own delimiter; quotes inside it do not count.
            const size_t open = text.find('(', i);
            // For R"x(")x" the delimiter is x, so the closing mark is )x" and the lone quote
            // inside is passed over.
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            i = end == std::string::npos ? text.size() : end + close.size();
            out += "\"\"";
        } else if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i++];
            // A backslash takes the next character with it, so \" does not end the literal. i may
            // land past the end here, which both loop conditions tolerate.
            while (i < text.size() && text[i] != quote)
                i += text[i] == '\\' ? 2 : 1;
            ++i;
            out += "\"\"";
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string trimmed(const std::string& line)
{
    // A line of blanks and tabs has no first character and comes back empty, which the rule below
    // accepts.
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

int braceBalance(const std::string& line)
{
    // Net count only: "class A { };" gives 0 and "};" gives -1. The line must come from codeOnly,
    // or a brace in a text would count.
    int balance = 0;
    for (char c : line)
        balance += c == '{' ? 1 : c == '}' ? -1 : 0;
    return balance;
}

// The lines of `text` that break the rule for a file of `folder`, as "line: code".
std::vector<std::string> linesOutsideTheFolder(const std::string& folder, const std::string& text)
{
    static const std::regex typeDeclaration(R"((class|struct) \w+;|typedef struct \w+ \w+;)");
    // The whole line has to match, so an unnamed namespace or one written as a::b does not count
    // as opened and is reported at the global scope.
    static const std::regex openedNamespace(R"(namespace (\w+) \{)");
    std::vector<std::string> faults;
    std::istringstream lines(codeOnly(text));
    std::string line;
    int depth = 0;
    // True from the opening of another folder's namespace until depth is back at 0. Meanwhile each
    // line is checked as at the global scope, but a type declaration may stand there.
    bool inForeignNamespace = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string code = trimmed(line);
        std::smatch opened;
        // The tests stop at the first that holds, so opened is filled only when the line opens a
        // named namespace at depth 0. A lone "}" passes at any depth, so an outside function is
        // reported for its head and its "{" only.
        const bool allowed = code.empty() || code[0] == '#' || code == "}"
            || (depth == 0 && std::regex_match(code, typeDeclaration))
            || (depth == 0 && std::regex_match(code, opened, openedNamespace))
            || (inForeignNamespace && std::regex_match(code, typeDeclaration));
        if (depth == 0 && !opened.empty())
            inForeignNamespace = opened[1] != folder;
        if ((depth == 0 || inForeignNamespace) && !allowed)
            faults.push_back(std::to_string(number) + ": " + code);
        // Added after the check, so a line is judged by the depth it starts at: "class A {" at the
        // global scope is reported, its members are not.
        depth += braceBalance(code);
        if (depth == 0)
            inForeignNamespace = false;
    }
    return faults;
}

std::string readFile(const std::filesystem::path& path)
{
    // The stream buffer is copied whole, newlines included. A file that cannot be opened gives an
    // empty string.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One text judged as a file of src/queue, with the number of lines it should have reported; what
// is printed on failure.
struct RuleCase {
    const char* what;
    const char* text;
    size_t faults;
};

class NamespaceRuleCase : public testing::TestWithParam<RuleCase> { };

TEST_P(NamespaceRuleCase, ReportsWhatLeavesTheFolder)
{
    EXPECT_EQ(linesOutsideTheFolder("queue", GetParam().text).size(), GetParam().faults)
        << GetParam().what;
}

// In the raw string row the literal becomes "", so the "}" after it closes queue and "int
// outside;" is the one fault.
INSTANTIATE_TEST_SUITE_P(SourceNamespaces, NamespaceRuleCase,
    testing::Values(
        RuleCase { "all inside", "#include <x>\nnamespace queue {\nclass A { };\n}\n", 0 },
        RuleCase { "a class outside", "class A {\n};\nnamespace queue {\n}\n", 1 },
        RuleCase { "a function outside", "void f()\n{\n}\n", 2 },
        RuleCase { "declarations of types of others",
            "class QWidget;\ntypedef struct ssl_st SSL;\nnamespace platform {\nclass P;\n}\n", 0 },
        RuleCase { "code in another folder's namespace", "namespace platform {\nint f();\n}\n", 1 },
        RuleCase { "an unnamed namespace outside", "namespace {\n}\n", 1 },
        RuleCase { "a nested group inside",
            "namespace queue {\nnamespace downloadlist {\nint f();\n}\n}\n", 0 },
        RuleCase { "a raw string with a quote, then code outside",
            "namespace queue {\nconst char* s = R\"x(\")x\";\n}\nint outside;\n", 1 },
        RuleCase { "braces and code words in comments and texts",
            "// class A {\n/* } int x; */\nnamespace queue {\nconst char* s = \"}\";\n}\n", 0 }));

TEST(SourceNamespaces, EveryFileOfAFolderIsInTheFoldersNamespace)
{
    const std::filesystem::path src = TARNIC_SOURCE_DIR "/src";
    int filesRead = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const auto& path = entry.path();
        const auto relative = path.lexically_relative(src);
        // queue/DownloadList.h has two parts and is checked; a file directly in src has one and
        // belongs to no folder.
        const bool inAFolder = std::distance(relative.begin(), relative.end()) > 1;
        if (!inAFolder || path.filename() == "main.cpp"
            || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        ++filesRead;
        // The first part of the path decides, so a file in a subfolder still has to use the
        // namespace of the top folder.
        const std::string folder = relative.begin()->string();
        const auto faults = linesOutsideTheFolder(folder, readFile(path));
        if (!faults.empty())
            ADD_FAILURE() << relative.string() << ": " << faults.size()
                          << " lines outside namespace " << folder << ", the first at "
                          << faults.front();
    }
    // Without this a wrong path with few or no sources would pass, as no file means no fault.
    EXPECT_GT(filesRead, 100) << "the check read the wrong folder";
}

} // namespace

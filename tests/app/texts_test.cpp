// No text the application shows names a macOS part: every string literal under src/ is read
// (comments left out, adjacent literals joined) and none may name macOS, Mac, Finder, APFS, Apple,
// Time Machine or System Integrity Protection.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Literal {
  std::string text;
  // Counted from 1 and used in the failure message; a joined run carries the line of its first
  // piece.
  int line = 0;
};

// The string literals of C++ source, each run of adjacent literals joined into one.
std::vector<Literal> stringLiterals(const std::string& source) {
  std::vector<Literal> out;
  bool joinNext = false;  // only blanks since the last literal ended
  int line = 1;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\n') ++line;
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
      // The loop's own ++i steps over the newline that ended the comment, so it is counted here.
      // joinNext is left as it was, so literals on both sides of a line comment still join.
      ++line;
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      for (i += 2; i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'); ++i) {
        if (source[i] == '\n') ++line;
      }
      // Moves onto the closing slash, which the loop's ++i then passes.
      ++i;
      joinNext = false;
      continue;
    }
    // Taken for the start of a character literal, a digit separator would swallow the code up to
    // the next single quote.
    if (c == '\'' && i > 0 && std::isdigit(static_cast<unsigned char>(source[i - 1]))) continue;  // 1'000
    if (c == '\'') {
      // Skipped whole, so that a double quote held in a character literal does not open a string.
      // A backslash takes the next character with it, so an escaped quote does not end the
      // literal.
      for (++i; i < source.size() && source[i] != '\''; ++i) {
        if (source[i] == '\\') ++i;
      }
      joinNext = false;
      continue;
    }
    if (c == '"') {
      std::string text;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        if (source[i] == '\\' && i + 1 < source.size()) {
          const char escaped = source[++i];
          // An escaped n becomes a real newline, so a two-word name broken across lines still
          // matches the whitespace in the pattern. Other escapes yield the character after the
          // backslash.
          text += escaped == 'n' ? '\n' : escaped;
        } else {
          text += source[i];
        }
      }
      if (joinNext && !out.empty())
        out.back().text += text;
      else
        out.push_back({text, line});
      joinNext = true;
      continue;
    }
    // Code between two literals ends the run: the comma in y("b", "c") keeps them apart.
    if (c != ' ' && c != '\n' && c != '\t') joinNext = false;
  }
  return out;
}

// Matches whole words in exact case, so neither duplicateFinderView nor the lower-case apple in a
// path counts. The static is built on the first call and reused for each literal.
const std::regex& macOSNames() {
  static const std::regex names(R"(\bmacOS\b|\bMac\b|\bFinder\b|\bAPFS\b|\bApple\b|Time\s+Machine|System\s+Integrity)");
  return names;
}

TEST(Texts, TheLiteralReaderJoinsAdjacentLiteralsAndSkipsComments) {
  struct Case {
    const char* source;
    std::vector<std::string> literals;
  };
  const Case cases[] = {
      {"f(\"across your \"\n   \"Mac\");", {"across your Mac"}},
      {"// \"Finder\"\nx = \"a\";", {"a"}},
      {"/* \"APFS\" */ y(\"b\", \"c\");", {"b", "c"}},
      {"c = '\"'; s = \"say \\\"Apple\\\"\";", {"say \"Apple\""}},
      {"n = 1'000; t = \"x\";", {"x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const Literal& literal : stringLiterals(c.source)) texts.push_back(literal.text);
    EXPECT_EQ(texts, c.literals) << c.source;
  }
  EXPECT_TRUE(std::regex_search("Time Machine", macOSNames()));
  EXPECT_FALSE(std::regex_search("duplicateFinderView", macOSNames()));
  EXPECT_FALSE(std::regex_search("Library/Mobile Documents/com~apple~CloudDocs", macOSNames()));
}

TEST(Texts, NoStringUnderSrcNamesAMacOSPart) {
  const std::filesystem::path src = std::filesystem::path(QT_TESTCASE_SOURCEDIR).parent_path() / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
  size_t files = 0, literals = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    for (const Literal& literal : stringLiterals(buffer.str())) {
      ++literals;
      EXPECT_FALSE(std::regex_search(literal.text, macOSNames()))
          << entry.path().lexically_relative(src).string() << ":" << literal.line << ": " << literal.text;
    }
  }
  // Guards against passing on nothing: a wrong folder or a reader that finds no literals would
  // leave the loop without a single failure.
  EXPECT_GT(files, 100u);
  EXPECT_GT(literals, 1000u);
}

}  // namespace

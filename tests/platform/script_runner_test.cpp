#include "platform/script_runner.h"

#include "platform/file_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::parseShellScript;
using platform::ShellScript;

namespace {

// Every character that means something to the shell or the script literal.
const std::string kAwkward = "it's \"q\" back\\slash $HOME `id` ${x} * ; & | \n new\tline";

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, just as an empty
// file does.
std::string readFile(const platform::Path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ScriptRunner, QuotingAndEscaping) {
  EXPECT_EQ(platform::shellQuote("plain"), "'plain'");
  // A single quote cannot appear inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: 'it' then \' then 's'.
  EXPECT_EQ(platform::shellQuote("it's"), "'it'\\''s'");
  // Without the quotes an empty argument would vanish from the command line and shift those after
  // it.
  EXPECT_EQ(platform::shellQuote(""), "''");
  EXPECT_EQ(platform::escapeForScriptLiteral("a\\b\"c"), "a\\\\b\\\"c");
  // Backslashes first, so the backslash added before a quote is not doubled.
  EXPECT_EQ(platform::escapeForScriptLiteral("\\\""), "\\\\\\\"");
  EXPECT_EQ(platform::makeShellScript("rm -rf '/x'", true), "do shell script \"rm -rf '/x'\" with administrator privileges");
  EXPECT_EQ(platform::makeShellScript("ls", false), "do shell script \"ls\"");
}

// Space around the statement is accepted, as is a raw line break inside the literal. The escapes
// accepted here are those for a backslash and a double quote; a backslash followed by n is
// refused. The administrator clause must be complete and set off by a space.
TEST(ScriptRunner, ParsesOnlyTheShellScriptStatement) {
  struct Case {
    std::string source;
    bool ok;
    std::string command;
    bool admin;
  } cases[] = {
      {"do shell script \"ls -l\"", true, "ls -l", false},
      {"  do shell script \"a\\\\b\\\"c\"  with administrator privileges \n", true, "a\\b\"c", true},
      {"do shell script \"line\nbreak\"", true, "line\nbreak", false},
      {"do shell script \"\"", true, "", false},
      {"do shell script \"x\"with administrator privileges", false, "", false},
      {"do shell script \"x\" with administrator", false, "", false},
      {"do shell script \"x\" and more", false, "", false},
      {"do shell script \"unterminated", false, "", false},
      {"do shell script \"bad \\n escape\"", false, "", false},
      {"do shell script\"x\"", false, "", false},
      {"display dialog \"x\"", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    // The starting text matches no expected command, so a parser that reported success without
    // filling the result would be caught.
    ShellScript parsed{"untouched", false};
    EXPECT_EQ(parseShellScript(c.source, &parsed), c.ok) << c.source;
    // After a refusal the result is not compared, so callers should not rely on its contents.
    if (c.ok) {
      EXPECT_EQ(parsed.commandLine, c.command) << c.source;
      EXPECT_EQ(parsed.withAdministratorPrivileges, c.admin) << c.source;
    }
  }
}

TEST(ScriptRunner, BuildAndParseRoundTripExactly) {
  // The byte 0xFF does not occur in valid UTF-8, so a conversion to Unicode text anywhere on the
  // way would change the command.
  const std::string command = "mv -f " + platform::shellQuote(kAwkward + "\xff") + " " + platform::shellQuote("/d");
  for (bool admin : {false, true}) {
    ShellScript parsed;
    ASSERT_TRUE(parseShellScript(platform::makeShellScript(command, admin), &parsed));
    // Parsing undoes the literal's escapes and leaves the shell quoting in place, ready for the
    // shell.
    EXPECT_EQ(parsed.commandLine, command);
    EXPECT_EQ(parsed.withAdministratorPrivileges, admin);
  }
}

TEST(ScriptRunner, AwkwardPathReachesTheShellAsOneLiteralWord) {
  testing_support::FixtureTree t;
  const platform::Path victim = t.file(kAwkward, "x");
  // The two neighbours are named after pieces of the awkward name. If the quoting broke, the rm
  // below could hit them instead of the intended file.
  t.file("it's", "keep");
  t.file("id", "keep");
  const platform::Path out = t.path("out");
  // One word prints one "name|"; a split word would print several.
  const std::string quoted = platform::shellQuote(victim.native());
  // printf repeats its format for each argument, so two words "a" and "b" would print "a|b|" where
  // one word "a b" prints "a b|".
  const std::string command = "printf '%s|' " + quoted + " > " + platform::shellQuote(out.native()) +
                              " && rm -f " + quoted;
  platform::SystemScriptRunner runner;
  ASSERT_TRUE(runner.run(platform::makeShellScript(command, false)));
  // Reading the file straight away relies on run returning after the command has ended.
  EXPECT_EQ(readFile(out), victim.native() + "|");
  platform::PosixFileManager fm;
  EXPECT_FALSE(fm.fileExists(victim));
  EXPECT_TRUE(fm.fileExists(t.path("it's")));
  EXPECT_TRUE(fm.fileExists(t.path("id")));
}

TEST(ScriptRunner, RefusesTextThatIsNotAStatementAndRunsNothing) {
  testing_support::FixtureTree t;
  const platform::Path marker = t.path("marker");
  platform::SystemScriptRunner runner;
  // This would be a valid shell command, but it lacks the statement around it. The same command,
  // wrapped, creates the marker further down, which shows that the marker's absence here means
  // nothing ran.
  EXPECT_FALSE(runner.run("touch " + platform::shellQuote(marker.native())));
  platform::PosixFileManager fm;
  EXPECT_FALSE(fm.fileExists(marker));
  EXPECT_TRUE(runner.run(platform::makeShellScript("touch " + platform::shellQuote(marker.native()), false)));
  EXPECT_TRUE(fm.fileExists(marker));
}

namespace {

// A Qt message handler is a plain function without a user pointer, so what it records has to live
// in a global.
std::vector<std::string> gLogged;

// While installed, it drops messages of other categories. The category pointer may be null and is
// tested before use.
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (context.category && std::string(context.category) == "quivane.scripts") gLogged.push_back(message.toStdString());
}

}  // namespace

TEST(ScriptRunner, TheCommandsErrorOutputGoesToTheLogNotToTheApplications) {
  testing_support::FixtureTree tree;
  // The application's standard error, caught in a file for the run.
  const platform::Path caught = tree.path("stderr");
  // A second descriptor for the original standard error, needed to restore it after the run.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  // Info messages of this category are switched on explicitly, since the closing status line is
  // expected among them.
  QLoggingCategory::setFilterRules(QStringLiteral("quivane.scripts.info=true"));
  gLogged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(recordMessage);

  const std::string missing = tree.path("missing").native();
  // Moving a missing file makes mv fail, yet run is expected to return true: the result does not
  // carry the command's exit status, which goes to the log.
  EXPECT_TRUE(platform::SystemScriptRunner().run(platform::makeShellScript(
      "echo first line >&2; mv -f " + platform::shellQuote(missing) + " " + platform::shellQuote(missing + "2"),
      false)));

  // The handler, the filter rules and standard error are put back before the checks, so a failed
  // assertion cannot leave them changed for later tests.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(readFile(caught), "");
  ASSERT_GE(gLogged.size(), 3u);
  EXPECT_EQ(gLogged[0], "/bin/sh: first line");
  EXPECT_NE(gLogged[1].find("mv: cannot stat"), std::string::npos) << gLogged[1];
  // The status is looked for in the last message instead of at index 2, which leaves room for
  // further lines from the command.
  EXPECT_NE(gLogged.back().find("ended with status 1"), std::string::npos) << gLogged.back();
}

// The program runs through pkexec with its arguments as they are: no shell parses them. A fake
// pkexec first on PATH records the words it is given and runs them; the program records its own.
TEST(ScriptRunner, TheAdministratorsProgramGetsItsArgumentsWithNoShellInBetween) {
  testing_support::FixtureTree tree;
  const platform::Path bin = tree.folder("bin");
  const platform::Path pkexecWords = tree.path("pkexec-words");
  const platform::Path programWords = tree.path("program-words");
  {
    std::ofstream pkexec(bin / "pkexec");
    pkexec << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << platform::shellQuote(pkexecWords.native()) << "\nexec \"$@\"\n";
    std::ofstream program(bin / "program");
    program << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << platform::shellQuote(programWords.native()) << "\nexit 7\n";
  }
  ::chmod((bin / "pkexec").c_str(), 0755);
  ::chmod((bin / "program").c_str(), 0755);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  ::setenv("PATH", (bin.native() + ":" + savedPath).c_str(), 1);

  const platform::Path marker = tree.path("marker");
  const std::vector<std::string> argv = {(bin / "program").native(), kAwkward + "\xff", "; touch " + marker.native(),
                                         "$(touch " + marker.native() + ")", ""};
  platform::SystemScriptRunner runner;
  EXPECT_EQ(runner.runAsAdministrator(argv), 7);
  std::string joined;
  for (const std::string& word : argv) joined += word + '\0';
  EXPECT_EQ(readFile(pkexecWords), joined);
  EXPECT_EQ(readFile(programWords), joined.substr(argv[0].size() + 1));
  EXPECT_FALSE(platform::PosixFileManager().fileExists(marker));

  // A program not named by an absolute path is not run, nor is nothing.
  std::filesystem::remove(pkexecWords);
  EXPECT_EQ(runner.runAsAdministrator({"program", "x"}), platform::ScriptRunner::kNotRun);
  EXPECT_EQ(runner.runAsAdministrator({}), platform::ScriptRunner::kNotRun);
  EXPECT_FALSE(platform::PosixFileManager().fileExists(pkexecWords));
  ::setenv("PATH", savedPath.c_str(), 1);
}

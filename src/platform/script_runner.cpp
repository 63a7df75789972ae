#include "platform/script_runner.h"

#include "platform/logging.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>
#include <cstring>
#include <csignal>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kStatement = "do shell script";
constexpr std::string_view kPrivileges = "with administrator privileges";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skipBlanks(std::string_view& s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
}

// On a mismatch s stays untouched, so the caller can try something else. substr clamps to the text
// left, so a short s simply fails to match.
bool consume(std::string_view& s, std::string_view word) {
  if (s.substr(0, word.size()) != word) return false;
  s.remove_prefix(word.size());
  return true;
}

// Logs what the command wrote to its error output, line by line.
void logErrorOutput(const char* command, int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    // Reads until every write end of the pipe is closed; a read interrupted by a signal is
    // repeated.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    if (end > start) qCInfo(lcScripts, "%s: %s", command, text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// Runs argv (no shell unless argv names one) and waits for it; the child starts with no signal
// blocked, its error output goes to the log rather than to the application's. Returns its exit
// status, ScriptRunner::kNotRun when it could not start or ended by a signal.
int runAndWait(const char* const argv[]) {
  int errors[2] = {-1, -1};
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    qCInfo(lcScripts, "cannot start %s: %s", argv[0], std::strerror(errno));
    return ScriptRunner::kNotRun;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    qCInfo(lcScripts, "cannot start %s: %s", argv[0], std::strerror(errno));
    ::close(errors[0]);
    ::close(errors[1]);
    return ScriptRunner::kNotRun;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(errors[1], STDERR_FILENO);  // dup2 clears close-on-exec on the copy
    ::execvp(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(errors[1]);
  logErrorOutput(argv[0], errors[0]);
  ::close(errors[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : ScriptRunner::kNotRun;
  if (exitStatus != 0) qCInfo(lcScripts, "%s ended with status %d", argv[0], exitStatus);
  return exitStatus;
}

}  // namespace

bool parseShellScript(const std::string& scriptSource, ShellScript* out) {
  std::string_view s = scriptSource;
  skipBlanks(s);
  if (!consume(s, kStatement)) return false;
  // A blank must follow the keyword, so "do shell scripts" is not accepted.
  if (s.empty() || !isBlank(s.front())) return false;
  skipBlanks(s);
  if (!consume(s, "\"")) return false;
  std::string command;
  for (;;) {
    if (s.empty()) return false;  // unterminated literal
    char c = s.front();
    s.remove_prefix(1);
    if (c == '"') break;
    if (c == '\\') {
      // Only a backslash or a double quote may be escaped, the two that escapeForScriptLiteral
      // produces; "\n" written as two characters rejects the whole statement.
      if (s.empty() || (s.front() != '\\' && s.front() != '"')) return false;
      c = s.front();
      s.remove_prefix(1);
    }
    command.push_back(c);
  }
  const bool blankAfterLiteral = !s.empty() && isBlank(s.front());
  skipBlanks(s);
  bool privileged = false;
  // The phrase counts only when a blank separates it from the closing quote; otherwise it is left
  // in s and the statement is rejected below.
  if (blankAfterLiteral && consume(s, kPrivileges)) {
    privileged = true;
    skipBlanks(s);
  }
  if (!s.empty()) return false;
  // Written only on success, so a failed parse leaves the caller's value alone; a null out just
  // checks the syntax.
  if (out) *out = ShellScript{std::move(command), privileged};
  return true;
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string escapeForScriptLiteral(const std::string& commandLine) {
  std::string backslashes;
  for (char c : commandLine) {
    if (c == '\\') backslashes.push_back('\\');
    backslashes.push_back(c);
  }
  // Quotes are escaped in a second pass, after the backslashes, so the backslashes added here are
  // not doubled. The input \" becomes \\" and then \\\".
  std::string escaped;
  for (char c : backslashes) {
    if (c == '"') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// The command line reaches the shell as given; arguments to be taken literally must have gone
// through shellQuote before.
std::string makeShellScript(const std::string& commandLine, bool withAdministratorPrivileges) {
  std::string script = std::string(kStatement) + " \"" + escapeForScriptLiteral(commandLine) + "\"";
  if (withAdministratorPrivileges) script += " " + std::string(kPrivileges);
  return script;
}

bool SystemScriptRunner::run(const std::string& scriptSource) {
  ShellScript script;
  if (!parseShellScript(scriptSource, &script)) {
    qCInfo(lcScripts, "not a shell script statement");
    return false;
  }
  // Both arrays borrow the text of script, which outlives them because runAndWait returns only
  // after the command has ended.
  const char* plain[] = {"/bin/sh", "-c", script.commandLine.c_str(), nullptr};
  const char* elevated[] = {"pkexec", "/bin/sh", "-c", script.commandLine.c_str(), nullptr};
  runAndWait(script.withAdministratorPrivileges ? elevated : plain);
  return true;
}

int SystemScriptRunner::runAsAdministrator(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    qCInfo(lcScripts, "not a program to run as the administrator");
    return kNotRun;
  }
  std::vector<const char*> words = {"pkexec"};
  for (const std::string& word : argv) words.push_back(word.c_str());
  words.push_back(nullptr);
  return runAndWait(words.data());
}

}  // namespace platform

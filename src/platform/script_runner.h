#pragma once

#include <string>
#include <vector>

namespace platform {

// Stands in for the platform's script service. It understands one statement,
//   do shell script "<escaped command line>" [with administrator privileges]
// unescapes the string literal (\\ and \") and runs the command with /bin/sh -c, through pkexec
// when administrator privileges are asked. The script text is bytes: paths need not be UTF-8.
// A program is run as the administrator without any shell: pkexec execs it with its arguments.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  // False when the script cannot be made (not a statement of the form above). Otherwise runs it and
  // returns true whatever the command did; callers decide by what the command left behind.
  virtual bool run(const std::string& scriptSource) = 0;
  // Runs the program argv[0] (an absolute path) with the arguments argv[1...] through pkexec, which
  // asks for the administrator's password, and waits for it. Returns the program's exit status;
  // pkexec's own (126 when the prompt is dismissed, 127 when not authorised) when it does not run
  // it; kNotRun when nothing could be started or the run ended by a signal.
  virtual int runAsAdministrator(const std::vector<std::string>& argv) = 0;
  static constexpr int kNotRun = -1;
};

struct ShellScript {
  std::string commandLine;
  bool withAdministratorPrivileges = false;
};

// Parses the statement; false when it is not one.
bool parseShellScript(const std::string& scriptSource, ShellScript* out);

// Wraps a path in single quotes for the shell; each ' becomes '\''.
std::string shellQuote(const std::string& text);
// Escapes a command line for the script's double-quoted string literal: \ first, then ".
std::string escapeForScriptLiteral(const std::string& commandLine);
// Builds the do shell script statement.
std::string makeShellScript(const std::string& commandLine, bool withAdministratorPrivileges);

class SystemScriptRunner : public ScriptRunner {
 public:
  bool run(const std::string& scriptSource) override;
  int runAsAdministrator(const std::vector<std::string>& argv) override;
};

}  // namespace platform

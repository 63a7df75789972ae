#pragma once

#include <string>

namespace platform {

// Stands in for the platform's script service. It understands one statement,
//   do shell script "<escaped command line>" [with administrator privileges]
// unescapes the string literal (\\ and \") and runs the command with /bin/sh -c, through pkexec
// when administrator privileges are asked. The script text is bytes: paths need not be UTF-8.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  // False when the script cannot be made (not a statement of the form above). Otherwise runs it and
  // returns true whatever the command did; callers decide by what the command left behind.
  virtual bool run(const std::string& scriptSource) = 0;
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
};

}  // namespace platform

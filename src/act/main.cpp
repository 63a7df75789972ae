// quivane-act: the administrator's step of the cleaner, run by pkexec with no shell in between. It
// takes one item's trail and removes the item, or moves it into the user's .Trash, by the rules of
// platform/item_actions.h; the user is the one pkexec names in PKEXEC_UID, with the home the
// password database gives. It asks nothing and prints nothing but a refusal's reason.
// Exit status: 0 done, 1 refused, 2 denied, 3 failed, 64 not a request.

#include "platform/item_actions.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::optional<platform::PrivilegedRequest> request = platform::parsePrivilegedArguments(arguments);
  if (!request) {
    std::fputs("quivane-act: not a request\n", stderr);
    return 64;
  }
  if (!platform::setPrivilegedUser(*request, std::getenv("PKEXEC_UID"), ::getuid())) {
    std::fputs("quivane-act: refused: no user to act for\n", stderr);
    return 1;
  }
  switch (platform::runPrivilegedRequest(*request)) {
    case platform::ActResult::done:
      return 0;
    case platform::ActResult::refused:
      std::fputs(
          "quivane-act: refused: not the listed item, a link or mount point in the way, or a protected "
          "folder\n",
          stderr);
      return 1;
    case platform::ActResult::denied:
      return 2;
    case platform::ActResult::failed:
      return 3;
  }
  return 3;
}

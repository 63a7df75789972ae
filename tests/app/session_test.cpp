/*
 * Checks how the application decides whether it can open a window, and what it does when it
 * cannot. Environment variables come from a map through a reader function, so the real environment
 * of the test run plays no part.
 */
#include "app/quivane_app.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

namespace {

using Variables = std::map<std::string, std::string>;

// The returned function keeps a reference, so the map must outlive it. A variable that is absent
// reads as an empty string, the same as one set to nothing.
auto reader(const Variables& variables) {
  return [&variables](const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

}  // namespace

// A platform argument wins over the variable: "xcb" over "offscreen" needs an X11 display, finds
// none and gives false. In a list one usable entry is enough, so "wayland;xcb" passes with only
// DISPLAY set.
TEST(GraphicalSession, ADisplayOrAPluginThatNeedsNone) {
  const struct {
    const char* what;
    Variables variables;
    std::vector<const char*> arguments;
    bool session;
  } cases[] = {
      {"nothing set", {}, {}, false},
      {"empty values", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}, false},
      {"X11", {{"DISPLAY", ":0"}}, {}, true},
      {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {"minimal with options", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, {}, true},
      {"xcb asked for, no X11 display", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
      {"xcb with a display", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, true},
      {"wayland asked for, only X11", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":0"}}, {}, false},
      {"a list falls back to xcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, true},
      {"a list of display plug-ins only", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false},
      {"the argument", {}, {"-platform", "offscreen"}, true},
      {"the argument with two dashes", {}, {"--platform", "offscreen"}, true},
      {"the argument over the variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
      {"an argument without its value", {}, {"-platform"}, false},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"quivane"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The vector has no null at its end, so the count is the only limit. With a lone "-platform"
    // it is 2, and there is no value to read.
    EXPECT_EQ(hasGraphicalSession(static_cast<int>(argv.size()), argv.data(), reader(c.variables)), c.session)
        << c.what;
  }
}

// Without a display the application says so in one line and ends with a failure of its own, not
// Qt's abort (134); with one it goes on.
TEST(GraphicalSession, WithoutOneTheApplicationSaysSoAndStops) {
  const char* argv[] = {"quivane"};
  const Variables none;
  std::ostringstream errors;
  // A value is the exit status to end with; an empty result means that start-up goes on and
  // nothing is printed.
  const std::optional<int> status = refuseWithoutGraphicalSession(1, argv, reader(none), errors);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(*status, 134);
  EXPECT_EQ(errors.str(), "quivane: Quivane needs a graphical session, but no X11 or Wayland display was found.\n");

  const Variables display{{"DISPLAY", ":0"}};
  std::ostringstream quiet;
  EXPECT_FALSE(refuseWithoutGraphicalSession(1, argv, reader(display), quiet).has_value());
  EXPECT_TRUE(quiet.str().empty());
}

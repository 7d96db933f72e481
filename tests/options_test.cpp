// The program's own options: what each command line asks for, what is left for GLUT in its order,
// and where the screen saver's window comes from.

#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "named_case.h"

namespace {

// Runs tables of command lines through readLaunchOptions and readScreenSaverArguments and compares
// the options that come back with what each row expects. Both suites turn a row's words into an
// argv with commandLine, and the words must stay in place through the call and the checks after
// it. The first suite also sets XSCREENSAVER_WINDOW, which belongs to the whole process, so it is
// set before the call and cleared after the test. That suite passes argc by address and checks how
// argc and argv were shortened in place; the second passes argc by value and looks at the returned
// options alone.
struct OptionsCase : NamedCase {
    std::vector<std::string> arguments;  // after the program's name
    const char* saverWindowVariable;     // XSCREENSAVER_WINDOW, or null for none
    LaunchAction action;
    // Compared only where the action is screenSaver; rows with another action carry a 0 that is
    // not looked at.
    unsigned long hostWindow;
    std::string imageFolder;
    // Without the program's name. It is compared for badUsage and help rows too, so the leftovers
    // must be right even when the command line is refused.
    std::vector<std::string> leftForGlut;
};

// Sets XSCREENSAVER_WINDOW, or unsets it for null.
void setSaverWindowVariable(const char* value) {
#if defined(_WIN32)
    // On Windows an empty value removes the variable, so null and "" come to the same thing here,
    // while on POSIX they are two different states.
    _putenv_s("XSCREENSAVER_WINDOW", value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        unsetenv("XSCREENSAVER_WINDOW");
    } else {
        // The 1 overwrites a value inherited from the shell that runs the tests; with 0 that value
        // would stay and the row would test the wrong window.
        setenv("XSCREENSAVER_WINDOW", value, 1);
    }
#endif
}

// A command line as main gets it: the words, then a null; pointing into `words`, which it must not
// outlive.
std::vector<char*> commandLine(std::vector<std::string>& words) {
    // The pointers lead to the strings' own characters, so `words` must not grow or be reassigned
    // while argv is in use: a short string may keep its text inside the string object, which moves
    // when the vector reallocates.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    // Puts the null at argv[argc], as main has it, since argc is taken from words.size() and does
    // not count it.
    argv.push_back(nullptr);
    return argv;
}

class Options : public ::testing::TestWithParam<OptionsCase> {
  protected:
    // Runs after a failed check as well, so one row's window id never reaches the next test in the
    // same process.
    void TearDown() override { setSaverWindowVariable(nullptr); }
};

TEST_P(Options, AreTakenAndTheRestLeftForGlut) {
    const OptionsCase& c = GetParam();
    // Needed for null rows too: it unsets a value the tests were started with, which would
    // otherwise give a plain --root row a window.
    setSaverWindowVariable(c.saverWindowVariable);
    std::vector<std::string> words{"geocentric"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv = commandLine(words);
    int argc = static_cast<int>(words.size());

    const LaunchOptions options = readLaunchOptions(&argc, argv.data());

    EXPECT_EQ(options.action, c.action);
    if (c.action == LaunchAction::screenSaver) {
        EXPECT_EQ(options.hostWindow, c.hostWindow);
    }
    // Only the presence of a message is checked, so its wording can change without touching the
    // table.
    if (c.action == LaunchAction::badUsage) {
        EXPECT_FALSE(options.problem.empty());
    }
    EXPECT_EQ(options.imageFolder, c.imageFolder);
    std::vector<std::string> left;
    // Uses argc as the call left it. For ImagesInAWindow it goes from 6 to 4, and the loop
    // collects "-display", ":1" and "-sync".
    for (int i = 1; i < argc; ++i) left.emplace_back(argv[static_cast<std::size_t>(i)]);
    EXPECT_EQ(left, c.leftForGlut);
    // The null has to move down with the words that were kept: in the same row it is now at
    // argv[4], not argv[6].
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
}

// Taken together, the rows fix an order for the window: --window-id first, then
// XSCREENSAVER_WINDOW, then 0. The largest id accepted is 0x1fffffff, and 0x20000000, one more, is
// bad usage. A joined value starts after the first equals sign, so --images=a=b gives "a=b".
const OptionsCase optionCases[] = {
    {"Nothing", {}, nullptr, LaunchAction::window, 0, "", {}},
    {"XOptionsAloneGoToGlut",
     {"-display", ":1", "-geometry", "+10+10"},
     nullptr,
     LaunchAction::window,
     0,
     "",
     {"-display", ":1", "-geometry", "+10+10"}},
    {"ImagesInAWindow",
     {"-display", ":1", "--images", "my pictures", "-sync"},
     nullptr,
     LaunchAction::window,
     0,
     "my pictures",
     {"-display", ":1", "-sync"}},
    {"RootWithTwoDashes", {"--root"}, nullptr, LaunchAction::screenSaver, 0, "", {}},
    {"RootWithOneDash", {"-root", "-sync"}, nullptr, LaunchAction::screenSaver, 0, "", {"-sync"}},
    // As a shell's `XSCREENSAVER_WINDOW=` leaves it: no window named, the root then.
    {"RootWithTheEnvironmentEmpty", {"--root"}, "", LaunchAction::screenSaver, 0, "", {}},
    {"RootInXscreensaversWindow",
     {"--root"},
     "0x600008",
     LaunchAction::screenSaver,
     0x600008,
     "",
     {}},
    {"WindowIdInHex",
     {"--window-id", "0x1e0000a"},
     nullptr,
     LaunchAction::screenSaver,
     0x1e0000a,
     "",
     {}},
    {"WindowIdInDecimal",
     {"-window-id", "31457290"},
     nullptr,
     LaunchAction::screenSaver,
     31457290,
     "",
     {}},
    {"WindowIdBeforeTheEnvironment",
     {"--window-id", "0x400001"},
     "0x600008",
     LaunchAction::screenSaver,
     0x400001,
     "",
     {}},
    {"SaverWithImages",
     {"--root", "--images", "/usr/share/pictures"},
     nullptr,
     LaunchAction::screenSaver,
     0,
     "/usr/share/pictures",
     {}},
    {"WindowIgnoresTheEnvironment", {}, "0x600008", LaunchAction::window, 0, "", {}},
    {"HelpWinsOverAll",
     {"--root", "--help", "--window-id"},
     nullptr,
     LaunchAction::help,
     0,
     "",
     {}},
    {"Version", {"-sync", "--version"}, nullptr, LaunchAction::version, 0, "", {"-sync"}},
    {"WindowIdWithoutValue", {"--window-id"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"ImagesWithoutValue", {"--images"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"WindowIdNotANumber", {"--window-id", "0xzz"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"WindowIdNegative", {"--window-id", "-5"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"WindowIdZero", {"--window-id", "0"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"EnvironmentNotAnId", {"--root"}, "window", LaunchAction::badUsage, 0, "", {}},
    {"WindowIdOfTheLargestXId",
     {"--window-id", "0x1fffffff"},
     nullptr,
     LaunchAction::screenSaver,
     0x1fffffff,
     "",
     {}},
    // Cut to 32 bits it would name 0x200001, and no X id has more than 29.
    {"WindowIdBeyond32Bits",
     {"--window-id", "0x100200001"},
     nullptr,
     LaunchAction::badUsage,
     0,
     "",
     {}},
    {"WindowIdBeyond29Bits",
     {"--window-id", "0x20000000"},
     nullptr,
     LaunchAction::badUsage,
     0,
     "",
     {}},
    {"EnvironmentBeyond29Bits", {"--root"}, "0x100200001", LaunchAction::badUsage, 0, "", {}},
    {"WindowIdJoined",
     {"--window-id=0x400001", "-sync"},
     nullptr,
     LaunchAction::screenSaver,
     0x400001,
     "",
     {"-sync"}},
    {"WindowIdJoinedAfterOneDash",
     {"-window-id=0x400001"},
     nullptr,
     LaunchAction::screenSaver,
     0x400001,
     "",
     {}},
    {"ImagesJoined", {"--images=my pictures"}, nullptr, LaunchAction::window, 0, "my pictures", {}},
    {"ImagesJoinedWithAnEquals", {"--images=a=b"}, nullptr, LaunchAction::window, 0, "a=b", {}},
    {"ImagesEmpty", {"--images", ""}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"ImagesJoinedEmpty", {"--images="}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"RootTakesNoValue", {"--root=1"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"UnknownWithTwoDashes",
     {"--frobnicate", "-sync"},
     nullptr,
     LaunchAction::badUsage,
     0,
     "",
     {"-sync"}},
    {"ThreeDashesAreUnknown", {"---root"}, nullptr, LaunchAction::badUsage, 0, "", {}},
    {"UnknownWithOneDashIsGluts",
     {"-frobnicate"},
     nullptr,
     LaunchAction::window,
     0,
     "",
     {"-frobnicate"}},
    {"HelpWinsOverAnUnknownOption",
     {"--frobnicate", "--help"},
     nullptr,
     LaunchAction::help,
     0,
     "",
     {}},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, Options, ::testing::ValuesIn(optionCases), caseName);

// What Windows starts a screen saver with, and what the .scr makes of it.
struct ScreenSaverCase : NamedCase {
    std::vector<std::string> arguments;  // after the program's name
    LaunchAction action;
    unsigned long hostWindow;  // the preview's window, or the settings' owner
};

class ScreenSaverArguments : public ::testing::TestWithParam<ScreenSaverCase> {};

TEST_P(ScreenSaverArguments, AskForTheScreenThePreviewOrTheSettings) {
    const ScreenSaverCase& c = GetParam();
    std::vector<std::string> words{"geocentric.scr"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv = commandLine(words);

    const LaunchOptions options =
        readScreenSaverArguments(static_cast<int>(words.size()), argv.data());

    EXPECT_EQ(options.action, c.action);
    // Compared for every action, unlike in the suite above, so a refused line must leave 0: "/s:5"
    // expects 0, not 5.
    EXPECT_EQ(options.hostWindow, c.hostWindow);
    // Checks both directions: badUsage must come with a problem, and any other action must come
    // without one.
    EXPECT_EQ(options.problem.empty(), c.action != LaunchAction::badUsage) << options.problem;
}

// A handle that is not a number is treated differently by letter: "/C:owner" still opens the
// settings, with owner 0, while "/p window" is bad usage.
const ScreenSaverCase screenSaverCases[] = {
    {"ShowLower", {"/s"}, LaunchAction::screenSaver, 0},
    {"ShowUpperFromExplorersTest", {"/S"}, LaunchAction::screenSaver, 0},
    {"ShowWithADash", {"-s"}, LaunchAction::screenSaver, 0},
    {"PreviewInTheNextArgument", {"/p", "1179944"}, LaunchAction::screenSaver, 1179944},
    {"PreviewUpperWithADash", {"-P", "65544"}, LaunchAction::screenSaver, 65544},
    {"PreviewAfterAColon", {"/p:918230"}, LaunchAction::screenSaver, 918230},
    {"SettingsWithNothing", {}, LaunchAction::settings, 0},
    {"SettingsAlone", {"/c"}, LaunchAction::settings, 0},
    {"SettingsOwned", {"/c:264494"}, LaunchAction::settings, 264494},
    {"SettingsUpperOwnerNotAHandle", {"/C:owner"}, LaunchAction::settings, 0},
    {"PreviewWithoutHandle", {"/p"}, LaunchAction::badUsage, 0},
    {"PreviewHandleNotANumber", {"/p", "window"}, LaunchAction::badUsage, 0},
    {"ShowWithAHandle", {"/s:5"}, LaunchAction::badUsage, 0},
    {"LetterRunOn", {"/start"}, LaunchAction::badUsage, 0},
    {"UnknownLetter", {"/a"}, LaunchAction::badUsage, 0},
    {"NoSwitchMark", {"s"}, LaunchAction::badUsage, 0},
};

INSTANTIATE_TEST_SUITE_P(WindowsAsks, ScreenSaverArguments, ::testing::ValuesIn(screenSaverCases),
                         caseName);

}  // namespace

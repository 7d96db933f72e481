#ifndef GEOCENTRIC_CONTROLS_H
#define GEOCENTRIC_CONTROLS_H

// What a user presses and types: the window's keys, the program's options and geocentric-earth's,
// and the face the default earth image shows. The code that takes them, the usage texts and the
// test that holds the documents to them all read them from here.

#include <cstddef>
#include <string>

enum class KeyAction { fasterXy, slowerXy, fasterZ, slowerZ, nearer, farther };

struct KeyControl {
    const char* name;  // as the documents write it: the letter, or "up arrow"
    int code;          // the character, or GLUT's code for a special key
    bool special;      // taken by the special-key callback rather than the keyboard one
    KeyAction action;
};

// GLUT_KEY_UP and GLUT_KEY_DOWN, which keys.cpp checks against GLUT's header.
inline constexpr int KEY_CODE_UP = 101;
inline constexpr int KEY_CODE_DOWN = 103;

inline constexpr KeyControl KEY_CONTROLS[] = {
    {"a", 'a', false, KeyAction::fasterXy},
    {"s", 's', false, KeyAction::slowerXy},
    {"d", 'd', false, KeyAction::fasterZ},
    {"f", 'f', false, KeyAction::slowerZ},
    {"up arrow", KEY_CODE_UP, true, KeyAction::nearer},
    {"down arrow", KEY_CODE_DOWN, true, KeyAction::farther},
};

// What a key does, as --help says it.
inline const char* keyActionText(KeyAction action) {
    switch (action) {
        case KeyAction::fasterXy:
            return "tumble faster about x and y";
        case KeyAction::slowerXy:
            return "tumble slower about x and y, and on into reverse";
        case KeyAction::fasterZ:
            return "spin faster about z";
        case KeyAction::slowerZ:
            return "spin slower about z, and on into reverse";
        case KeyAction::nearer:
            return "bring the scene nearer";
        case KeyAction::farther:
            return "move the scene away";
    }
    return "";
}

// An option as --help lists it: its name, the value it takes ("" for none, "[=...]" for one it may
// take joined to it) and what it does, on as many lines as it needs.
struct OptionFact {
    const char* name;
    const char* value;
    const char* help;
};

// geocentric's own options; -root and -window-id are taken with one dash too, as xscreensaver's
// modules take them.
inline constexpr OptionFact PROGRAM_OPTIONS[] = {
    {"--root", "",
     "be a screen saver: draw in the window XSCREENSAVER_WINDOW names,\n"
     "or on the root window without it"},
    {"--window-id", "ID", "be a screen saver in the window ID (0x600008, or decimal)"},
    {"--images", "FOLDER", "show the images in FOLDER; a leading ~/ is your home folder"},
    {"--sun", "[=TIME]",
     "the Earth as it is now: day and night, and the Sun's light; or at TIME,\n"
     "a moment in UTC such as 2027-03-20T16:45Z"},
    {"--time-lapse", "FACTOR", "with --sun, time runs FACTOR times as fast (3600: a day in 24 s)"},
    {"--delay", "MICROSECONDS", "at least that long from one frame's start to the next"},
    {"--help", "", "print this and exit"},
    {"--version", "", "print the version and exit"},
};

inline constexpr OptionFact CONVERTER_OPTIONS[] = {
    {"--centre", "LON,LAT",
     "the place that faces the viewer, in degrees, east and north positive\n"
     "(default 20,10: Africa and Europe)"},
    {"--size", "N", "the image's width and height in pixels, 16 to 8192 (default 1024)"},
    {"--output", "FILE", "where to write it (default earth32.ppm in the current folder)"},
    {"--help", "", "print this and exit (-h too)"},
    {"--version", "", "print the version and exit"},
    {"--", "", "the end of the options: what follows is the map, whatever its name"},
};

// A usage text's list: each name (and value) two spaces in, what it does from the 21st column (on
// the next line after a name that reaches it), on as many lines as it takes.
inline std::string usageLine(std::string head, const char* text) {
    head.insert(0, "  ");
    // A head that reaches the column has its text start on the next line.
    if (head.size() >= 19) head += "\n";
    head.resize(head.size() < 20 ? 20 : head.size() + 20, ' ');
    for (const char* c = text; *c != '\0'; ++c) {
        head += *c;
        if (*c == '\n') head += std::string(20, ' ');
    }
    return head + '\n';
}

template <std::size_t N>
std::string usageOfOptions(const OptionFact (&options)[N]) {
    std::string list;
    for (const OptionFact& option : options) {
        const std::string value = option.value;
        list += usageLine(
            std::string(option.name) + (value.empty() || value[0] == '[' ? value : " " + value),
            option.help);
    }
    return list;
}

inline std::string usageOfKeys() {
    std::string list;
    for (const KeyControl& key : KEY_CONTROLS)
        list += usageLine(key.name, keyActionText(key.action));
    return list;
}

// The place the default earth image faces, in degrees east and north: Africa and Europe.
inline constexpr double DEFAULT_FACING_LONGITUDE = 20.0;
inline constexpr double DEFAULT_FACING_LATITUDE = 10.0;

#endif

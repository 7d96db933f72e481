#ifndef GEOCENTRIC_NAMED_CASE_H
#define GEOCENTRIC_NAMED_CASE_H

// Parameterised cases known by their names: test listings and failure messages show the name
// instead of the case's bytes, and caseName names each instantiated test after its case.

#include <cctype>
#include <ostream>
#include <string>
#include <utility>

namespace test_support {

// Made from the name alone, so a case's braces hold the name first and then its own fields.
struct NamedCase {
    NamedCase(const char* caseName) : name(caseName) {}
    NamedCase(std::string caseName) : name(std::move(caseName)) {}
    std::string name;
};

// GoogleTest prints a parameter with this (found through the case's base class).
inline std::ostream& operator<<(std::ostream& out, const NamedCase& c) {
    return out << c.name;
}

}  // namespace test_support

using test_support::NamedCase;

// GoogleTest takes letters, digits and underscores alone in a test's name and aborts the program
// at anything else, which the build's listing of the tests reports only as "Subprocess aborted";
// so the rest become underscores.
inline constexpr auto caseName = [](const auto& info) {
    std::string name(info.param.name);
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
};

#endif

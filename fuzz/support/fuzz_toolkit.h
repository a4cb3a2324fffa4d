#pragma once
// What every fuzz target shares: a toolkit assertion is a crash, and the
// targets that read fonts, colours or images start the toolkit once.

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

namespace fuzzsupport {

// Toolkit assertions abort, so the fuzzer reports them as faults. Also sets
// the C locale our readers must not depend on to one with a decimal comma
// when it is installed.
void FailOnToolkitAssertions();

// Starts the toolkit (needs a display) with the program's image handlers;
// exits the process when it cannot.
void StartToolkit(int* argc, char*** argv);

// The bytes as text when they are well-formed UTF-8 (an empty text for no
// bytes); false otherwise.
bool Utf8Text(const std::uint8_t* data, std::size_t size, wxString* text);

std::string Utf8Bytes(const wxString& text);

// Stops the run with a message when a checked property does not hold.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzzsupport

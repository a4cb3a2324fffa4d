#pragma once
// The standard output of a shell command, for tests that check files with
// outside tools (qpdf, pdfinfo, pdfimages, ps2pdf); its error output is dropped.

#include <string>

std::string ShellOutput(const std::string& command);

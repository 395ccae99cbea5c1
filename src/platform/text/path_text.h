// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace morlinde::platform {

// Path texts are bytes as the file system spells them (mostly UTF-8, but a
// Linux name may hold any byte but '/' and NUL), and only '/' separates
// folders: a ':' is an ordinary character of a Linux file name, so
// "/pics/a:b.jpg" lives in "/pics/".

// The text after the last folder separator; the whole text when there is
// none.
std::string ExtractFileName(std::string_view path);

// The folder part: everything up to and including the last separator;
// empty when there is none.
std::string ExtractFilePath(std::string_view path);

// From the last dot after the last separator, dot included; empty when the
// name has no dot.
std::string ExtractFileExt(std::string_view path);

// Compares two texts ignoring ASCII letter case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace morlinde::platform

#pragma once

#include <string>
#include <string_view>

namespace morlinde::platform {

// Path texts are UTF-8.  '/' separates folders; a ':' (a drive on other
// systems) ends the folder part too, so "C:name" splits as it always did.

// The text after the last folder separator or colon; the whole text when
// there is none.
std::string ExtractFileName(std::string_view path);

// The folder part: everything up to and including the last separator or
// colon; empty when there is none.
std::string ExtractFilePath(std::string_view path);

// From the last dot after the last separator, dot included; empty when the
// name has no dot.
std::string ExtractFileExt(std::string_view path);

// Compares two texts ignoring ASCII letter case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace morlinde::platform

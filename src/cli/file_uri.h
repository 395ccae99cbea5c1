// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morlinde::cli {

// The path a file URI names on this machine, as the bytes the file system
// knows it by: "file:///photos/a%20b.png" is "/photos/a b.png".  File
// managers hand such URIs to the programs they start; an escape may stand
// for any byte, so a name that is not UTF-8 ("%E9t%E9.png") keeps its bytes.
//
// Read as RFC 8089 has it: the scheme in any letter case; "file:/path",
// "file:///path" and "file://localhost/path" are local; the path ends at a
// '?' or '#' (a name holding one arrives escaped); a '%' not followed by two
// hex digits stands for itself.  No value for anything else: not a file
// URI, no absolute path, another machine ("file://server/..."), or a path
// holding an escaped NUL, which no file name can.
std::optional<std::string> LocalPathOfFileUri(std::string_view text);

}  // namespace morlinde::cli

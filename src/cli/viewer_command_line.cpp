// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer_command_line.h"

#include "file_uri.h"
#include "version.h"

namespace morlinde::cli {

// Sorts the viewer's arguments into an answer to print or a picture to load, never both; unless
// there is exactly one argument, both stay empty. The options are compared first and as whole
// texts, so "--help" gives the usage text while "./--help" goes on as a picture.
ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args) {
  if (args.size() != 1) return {};
  const std::string& only = args.front();
  ViewerCommandLine line;
  if (only == "--help") {
    line.answer = ViewerUsage();
  } else if (only == "--version") {
    line.answer = VersionText("morlinde");
  } else {
    line.picture = LocalPathOfFileUri(only).value_or(only);
  }
  return line;
}

std::string ViewerUsage() {
  return "Usage: morlinde [PICTURE]\n"
         "Shows PICTURE in the viewer's window: a BMP, JPEG, TIFF, GIF, PNG, WebP, AVIF,\n"
         "HEIF or JPEG XL file (by its extension: .bmp, .jpg, .jpeg, .jpe, .jfif, .tif,\n"
         ".tiff, .gif, .png, .webp, .avif, .heic, .heif, .jxl, in any letter case), or a\n"
         "file:// URI naming one on this machine.  With no argument, or more than one, the\n"
         "window opens without a picture.\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "They are options only as the one argument; any other argument is a picture.\n"
         "An argument beginning with file:/ is a URI, its %XX escapes standing for bytes.\n"
         "The toolkit's own options (-platform NAME and the like) may come first, so a\n"
         "picture whose name begins with '-' is best given with its folder: ./--help.\n";
}

}  // namespace morlinde::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class QUrl;

namespace morlinde::platform {

// The path of a file URL as the bytes the file system knows it by, ready to
// open; empty when the URL names no local file.  A name that is not valid
// UTF-8 (Latin-1 from an old archive) arrives percent-encoded and keeps its
// bytes here, where QUrl::toLocalFile() would put replacement characters in
// their place and name a file that does not exist.
std::string LocalPathBytes(const QUrl& url);

}  // namespace morlinde::platform

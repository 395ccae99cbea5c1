// SPDX-License-Identifier: GPL-3.0-or-later
#include "local_path.h"

#include <gtest/gtest.h>
#include <QUrl>

namespace morlinde::platform {
namespace {

// A URL as a file manager puts it in a drag (text/uri-list), and the bytes
// that must reach open().
struct PathRow {
  const char* name;
  const char* url;
  std::string bytes;
};
void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

const PathRow kPaths[] = {
    {"Utf8Name", "file:///tmp/caf%C3%A9.png", "/tmp/caf\xC3\xA9.png"},
    {"Utf8NameUnescaped", "file:///tmp/caf\xC3\xA9.png", "/tmp/caf\xC3\xA9.png"},
    {"Latin1ByteName", "file:///tmp/caf%E9.png", "/tmp/caf\xE9.png"},
    {"Latin1InFolderName", "file:///home/u/%C4rger/x.jpg", "/home/u/\xC4rger/x.jpg"},
    {"Blanks", "file:///tmp/my%20photo%20.png", "/tmp/my photo .png"},
    {"Hash", "file:///tmp/a%23b.png", "/tmp/a#b.png"},
    {"QuestionMark", "file:///tmp/why%3F.png", "/tmp/why?.png"},
    {"Percent", "file:///tmp/100%25.png", "/tmp/100%.png"},
    {"PercentBeforeHexDigits", "file:///tmp/a%2541.png", "/tmp/a%41.png"},
    {"Plus", "file:///tmp/a+b.png", "/tmp/a+b.png"},
    {"Localhost", "file://localhost/tmp/x.png", "/tmp/x.png"},
    {"OtherHost", "file://server/share/x.png", "//server/share/x.png"},
    {"WebLink", "https://example.org/a.png", ""},
};

class PathTable : public ::testing::TestWithParam<PathRow> {};

TEST_P(PathTable, GivesTheBytesTheUrlEncodes) {
  const PathRow& row = GetParam();
  EXPECT_EQ(LocalPathBytes(QUrl::fromEncoded(row.url)), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Urls, PathTable, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// What the toolkit makes of a name when it builds the URL itself comes back
// unchanged, whatever the name holds.
TEST(LocalPathBytes, NamesTheToolkitEncodedComeBackUnchanged) {
  const QString name = QString::fromUtf8("/tmp/a #%?é&=;[x].png");
  EXPECT_EQ(LocalPathBytes(QUrl::fromLocalFile(name)), name.toStdString());
}

}  // namespace
}  // namespace morlinde::platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "local_path.h"

#include <QByteArray>
#include <QUrl>

namespace morlinde::platform {

std::string LocalPathBytes(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // A host other than this machine is kept in front as toLocalFile() keeps
  // it ("//host/path"); "localhost" is this machine, so the path alone.
  std::string path;
  const QString host = url.host(QUrl::FullyEncoded);
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
    path = "//" + host.toStdString();
  }
  // Fully encoded, the path is plain ASCII in which every byte that does not
  // stand for itself (a '%', a '#', a blank, anything beyond ASCII) is an
  // escape, so decoding the escapes gives the bytes back one for one.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  path.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return path;
}

}  // namespace morlinde::platform

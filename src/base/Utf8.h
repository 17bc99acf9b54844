#pragma once

#include <QByteArray>
#include <QString>

namespace base {

// `text` as UTF-8 for a database or a peer. UTF-8 cannot hold a lone
// surrogate (pasted text can carry one); Qt would write "?", which reads
// back as the user's own question mark, so each becomes U+FFFD, which shows
// that something there was not a character. Everything else is unchanged.
QByteArray storedUtf8(const QString &text);

} // namespace base

#pragma once

#include <QByteArray>
#include <QString>

// Text in the Chinese ANSI code page (GBK), the one the stations' peers and
// older installations write. Bytes that are no GBK decode as U+FFFD; a
// character GBK cannot write is encoded as '?'.
QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);
// The GBK bytes of the text; false when a character has no GBK code (nothing
// stands in for it).
bool EncodeGbkExact(const QString& text, QByteArray& out);

// Text received as bytes (wire fields, item names) turned into a QString.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// Takes the bytes up to the first NUL. Well-formed UTF-8 (bytes that decode
// and encode back to the very same bytes) decodes as UTF-8; anything else is
// taken as 8-bit text in the code page chosen by the user (the setting
// extended_ascii_codepage, see ExtendedAsciiTranslator), or as Latin-1 when
// none is chosen or no translator exists.
QString DecodeText(const QByteArray& bytes);
QString DecodeText(const std::string& bytes);
QString DecodeText(const char* bytes);

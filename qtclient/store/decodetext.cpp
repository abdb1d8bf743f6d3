/*
 * Turns received bytes into a QString. The text is cut at the first NUL, then plain ASCII is read
 * as Latin-1 and well-formed UTF-8 as UTF-8. Anything else goes through the code page of the live
 * ExtendedAsciiTranslator, or is read as Latin-1 without one.
 */
#include "qtclient/store/decodetext.h"

#include "qtclient/store/extendedasciitranslator.h"

namespace {

QByteArray BeforeNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

bool IsAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString DecodeText(const QByteArray& bytes)
{
    const QByteArray text = BeforeNul(bytes);
    if (IsAscii(text))
        return QString::fromLatin1(text); // the same as UTF-8, only cheaper
    const QString decoded = QString::fromUtf8(text);
    // Malformed UTF-8 decodes to replacement characters, so re-encoding no longer matches the
    // input; a lone byte of 0x80 or above among ASCII fails here.
    if (decoded.toUtf8() == text)
        return decoded;
    if (const ExtendedAsciiTranslator* translator = ExtendedAsciiTranslator::Instance())
        return translator->Translate(text);
    return QString::fromLatin1(text);
}

QString DecodeText(const std::string& bytes)
{
    return DecodeText(QByteArray::fromRawData(bytes.data(), int(bytes.size())));
}

QString DecodeText(const char* bytes)
{
    return DecodeText(QByteArray::fromRawData(bytes, bytes ? int(qstrlen(bytes)) : 0));
}

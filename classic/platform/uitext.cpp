/*
 * Turns bytes into display text with a strict UTF-8 decode, falling back to Latin-1 when any byte
 * is invalid or a sequence is cut off at the end.
 */
#include "classic/platform/uitext.h"

#include <QTextCodec>

namespace ui {

QString Ui(const std::string &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QString text = utf8->toUnicode(bytes.data(), static_cast<int>(bytes.size()), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

std::string Wire(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace ui

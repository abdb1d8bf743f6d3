// The compiled translations, ":/langs/<language>.qm" (spanish, dutch,
// french, russian, polish, german, italian, estonian). They live in this
// static library, so the program registers them before it loads one.
#pragma once

#include <QTranslator>

class QString;

// Registers the translations once; later calls do nothing.
void InitLanguageResources();

// The interface in the language the options page chose (the "Language" value
// of the program's settings): the client's own texts, and Qt's (the buttons
// of standard dialogs, the folder picker) from the translations Qt installs
// beside itself. Installed in the application while the object lives.
class InterfaceTranslation {
public:
    // Compared exactly and case-sensitively. Any other value (English, empty,
    // unknown) keeps the interface in English; a language Qt has no
    // translation for keeps Qt's texts in English.
    explicit InterfaceTranslation(const QString& language);

private:
    QTranslator m_qt;
    QTranslator m_client;
};

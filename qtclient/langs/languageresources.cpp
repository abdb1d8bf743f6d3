#include "qtclient/langs/languageresources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

namespace {

struct Translation {
    const char* setting;
    const char* resource;
    QLocale::Language language;
};

// The first match wins.
const Translation kTranslations[] = {
    {"Spanish", ":/langs/spanish.qm", QLocale::Spanish}, {"Dutch", ":/langs/dutch.qm", QLocale::Dutch},
    {"French", ":/langs/french.qm", QLocale::French},    {"Russian", ":/langs/russian.qm", QLocale::Russian},
    {"Polish", ":/langs/polish.qm", QLocale::Polish},    {"German", ":/langs/german.qm", QLocale::German},
    {"Italian", ":/langs/italian.qm", QLocale::Italian}, {"Estonian", ":/langs/estonian.qm", QLocale::Estonian},
};

} // namespace

void InitLanguageResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(marlpineqt_langs);
}

InterfaceTranslation::InterfaceTranslation(const QString& language)
{
    InitLanguageResources();
    for (const Translation& translation : kTranslations) {
        if (language != QLatin1String(translation.setting))
            continue;
        const QLocale locale(translation.language, QLocale::AnyCountry);
        // qtbase_<language>.qm, where Qt keeps its translations.
        if (m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_qt);
        // Installed last, so that it is asked first. Installed even when the
        // resource is missing, which leaves the client's texts in English.
        m_client.load(locale, QString::fromLatin1(translation.resource));
        QCoreApplication::installTranslator(&m_client);
        break;
    }
}

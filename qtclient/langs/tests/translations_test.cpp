// The shipped translations: each one loads from its resource as the program
// loads it and turns the main window's texts into its language.
#include "qtclient/langs/languageresources.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QTabWidget>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QStringList MainWindowTexts()
{
    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    QStringList texts;
    for (QWidget* page : {ui.transfersTab, ui.roomsTab, ui.searchTab, ui.tab_2, ui.sharesTab})
        texts << ui.tabControl->tabText(ui.tabControl->indexOf(page));
    texts << ui.optionsTabControl->tabText(ui.optionsTabControl->indexOf(ui.fileSharingOptionsTab));
    return texts;
}

TEST(TranslationsTest, EachLanguageTurnsTheMainWindowsTextsIntoItsOwn)
{
    InitLanguageResources();
    const QStringList english = MainWindowTexts();
    ASSERT_EQ(english, QStringList({"Transfers", "Rooms", "Search", "Users", "Browse", "File Sharing"}));
    const struct {
        const char* resource;
        QLocale::Language language;
        QStringList texts;
    } cases[] = {
        {":/langs/spanish.qm",
         QLocale::Spanish,
         {"Transferencias", "Salas", "Buscar", "Usuarios", "Explorar", "Compartir archivos"}},
        {":/langs/dutch.qm",
         QLocale::Dutch,
         {"Overdrachten", "Kamers", "Zoeken", "Gebruikers", "Bladeren", "Bestanden delen"}},
        {":/langs/french.qm",
         QLocale::French,
         {"Transferts", "Salons", "Rechercher", "Utilisateurs", "Parcourir", "Partage de fichiers"}},
        {":/langs/russian.qm",
         QLocale::Russian,
         {"Передачи", "Комнаты", "Поиск", "Пользователи", "Обзор", "Общий доступ"}},
        {":/langs/polish.qm",
         QLocale::Polish,
         {"Transfery", "Pokoje", "Szukaj", "Użytkownicy", "Przeglądaj", "Udostępnianie plików"}},
        {":/langs/german.qm",
         QLocale::German,
         {"Übertragungen", "Räume", "Suchen", "Benutzer", "Durchsuchen", "Dateifreigabe"}},
        {":/langs/italian.qm",
         QLocale::Italian,
         {"Trasferimenti", "Stanze", "Cerca", "Utenti", "Sfoglia", "Condivisione file"}},
        {":/langs/estonian.qm",
         QLocale::Estonian,
         {"Ülekanded", "Toad", "Otsi", "Kasutajad", "Sirvi", "Failide jagamine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        // Loaded as the program loads it: locale-aware, by the resource name.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QLocale(c.language, QLocale::AnyCountry), QString::fromLatin1(c.resource)));
        ASSERT_TRUE(QApplication::installTranslator(&translator));
        EXPECT_EQ(MainWindowTexts(), c.texts);
        // A text the Parts quote keeps its placeholder.
        EXPECT_TRUE(QApplication::translate("ActionSetToolBar", "%1 Days Left").contains("%1"));
        QApplication::removeTranslator(&translator);
    }
    EXPECT_EQ(MainWindowTexts(), english);
}

} // namespace

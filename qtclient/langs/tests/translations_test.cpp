// The shipped translations: each one loads from its resource as the program
// loads it and turns the main window's texts into its language; the language
// chosen reaches Qt's own dialogs too, and the options page makes room for the
// longer texts.
#include "qtclient/langs/languageresources.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>

#include <algorithm>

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

// The folder picker (Qt's own, as where no desktop offers one) and a dialog's
// Cancel button speak the language chosen for the interface, as the client's
// own texts do. Qt has no Estonian, so its texts stay English there.
TEST(TranslationsTest, QtsOwnDialogsSpeakTheChosenLanguage)
{
    const struct {
        const char* language;
        const char* transfers;
        const char* cancel;
        const char* folder;
    } cases[] = {
        {"German", "Übertragungen", "Abbrechen", "Verzeichnis:"},
        {"French", "Transferts", "Annuler", "Dossier :"},
        {"Estonian", "Ülekanded", "Cancel", "Directory:"},
        {"English", "Transfers", "Cancel", "Directory:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceTranslation translation(QString::fromLatin1(c.language));
        EXPECT_EQ(QCoreApplication::translate("MainWindow", "Transfers").toStdString(), c.transfers);

        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);

        // As the download folder is chosen.
        QFileDialog picker(nullptr, QStringLiteral("Set Download Folder"));
        picker.setOption(QFileDialog::DontUseNativeDialog);
        picker.setFileMode(QFileDialog::Directory);
        picker.setOption(QFileDialog::ShowDirsOnly);
        auto* buttons = picker.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
        // The caption of the folder's name.
        EXPECT_EQ(picker.labelText(QFileDialog::FileName).toStdString(), c.folder);
    }
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

// The File Sharing page's "Download Folder" names the folder downloads go
// to; the browse window's "Download Folder" downloads a folder: two texts in
// every language.
TEST(TranslationsTest, TheDownloadFolderIsNotTheCommandToDownloadAFolder)
{
    const struct {
        const char* language;
        const char* label;
    } cases[] = {
        {"English", "Download Folder"},
        {"Spanish", "Carpeta de descargas"},
        {"Dutch", "Downloadmap"},
        {"French", "Dossier des téléchargements"},
        {"Russian", "Папка загрузок"},
        {"Polish", "Folder pobierania"},
        {"German", "Download-Ordner"},
        {"Italian", "Cartella dei download"},
        {"Estonian", "Allalaadimiste kaust"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceTranslation translation(QString::fromLatin1(c.language));
        QMainWindow window;
        Ui_MainWindow ui;
        ui.setupUi(&window);
        EXPECT_EQ(ui.options.label_3->text().toStdString(), c.label);
        if (QLatin1String(c.language) != QLatin1String("English"))
            EXPECT_NE(ui.options.label_3->text(), QCoreApplication::translate("ShareForm", "Download Folder"));
    }
}

// The Login page's "Check Ports" button keeps its width of 100 where its text
// fits and is as wide as its text where a translation is longer, so that no
// text is cut; it does not stretch with the page.
TEST(TranslationsTest, TheCheckPortsButtonFitsItsTextInEveryLanguage)
{
    for (const char* language :
         {"English", "Spanish", "Dutch", "French", "Russian", "Polish", "German", "Italian", "Estonian"}) {
        SCOPED_TRACE(language);
        InterfaceTranslation translation(QString::fromLatin1(language));
        QMainWindow window;
        Ui_MainWindow ui;
        ui.setupUi(&window);
        ui.optionsTabControl->setCurrentWidget(ui.loginOptionsTab);
        window.show();
        window.layout()->activate();
        ui.loginOptionsTab->layout()->activate();
        QPushButton* button = ui.options.checkPortsButton;
        EXPECT_EQ(button->width(), std::max(100, button->sizeHint().width())) << button->text().toStdString();
    }
}

} // namespace

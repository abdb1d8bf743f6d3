/*
 * Handles the appearance page. DeclareSettings creates the color_setting types, marks the setting
 * and its value as persistent, and gives each entry of kColorSettings a current value, a default
 * and a display text. ApplyStoredAppearance reads the stored colors and font, applies them, and
 * subscribes to value changes, so each change applies the palette again and emits colorsChanged.
 * It expects the items from DeclareSettings to exist. The reset button relates every setting to
 * its default again. The style box is filled from QStyleFactory and the language box from
 * kLanguages. A style change applies at once, while a language is kept in QSettings for the next
 * run.
 */
#include "qtclient/forms/options/appearanceoptions.h"

#include "qtclient/forms/options/optionslayout.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

// An entry with a role of 0 or more takes its default from that palette role, and its rgb value is
// unused. With role -1 it is not part of the palette, and its default is the fixed rgb value.
const AppearanceOptions::ColorSetting AppearanceOptions::kColorSettings[16] = {
    {"window_background", QT_TRANSLATE_NOOP("MainWindow", "Window Background"), QPalette::Window, 0},
    {"window_text", QT_TRANSLATE_NOOP("MainWindow", "Window Text"), QPalette::WindowText, 0},
    {"input_background", QT_TRANSLATE_NOOP("MainWindow", "Input Background"), QPalette::Base, 0},
    {"input_text", QT_TRANSLATE_NOOP("MainWindow", "Input Text"), QPalette::Text, 0},
    {"button_background", QT_TRANSLATE_NOOP("MainWindow", "Button Background"), QPalette::Button, 0},
    {"button_text", QT_TRANSLATE_NOOP("MainWindow", "Button Text"), QPalette::ButtonText, 0},
    {"transfer_queued", QT_TRANSLATE_NOOP("MainWindow", "Transfers - Queued"), -1, 0x3366ff},
    {"transfer_complete", QT_TRANSLATE_NOOP("MainWindow", "Transfers - Complete"), -1, 0x006400},
    {"transfer_in_progress", QT_TRANSLATE_NOOP("MainWindow", "Transfers - In Progress"), -1, 0x0000ff},
    {"transfer_failed", QT_TRANSLATE_NOOP("MainWindow", "Transfers - Failed"), -1, 0xff0a47},
    {"transfer_paused", QT_TRANSLATE_NOOP("MainWindow", "Transfers - Paused"), -1, 0xf08d29},
    {"transfer_other", QT_TRANSLATE_NOOP("MainWindow", "Transfers - Other"), -1, 0x000000},
    {"chat_username", QT_TRANSLATE_NOOP("MainWindow", "Chat - Usernames"), -1, 0x0033ff},
    {"chat_timestamp", QT_TRANSLATE_NOOP("MainWindow", "Chat - Timestamps"), -1, 0x0066ff},
    {"chat_status", QT_TRANSLATE_NOOP("MainWindow", "Chat - Statuses"), -1, 0x339933},
    {"chat_own_messages", QT_TRANSLATE_NOOP("MainWindow", "Chat - Own Messages"), -1, 0x00aaff},
};

// The first field is the text shown in the box. The second is the value stored and matched with
// findData.
const AppearanceOptions::Language AppearanceOptions::kLanguages[9] = {
    {"English", "English"}, {"Nederlands", "Dutch"}, {"Français", "French"},
    {"Deutsch", "German"},  {"Italiano", "Italian"}, {"русский", "Russian"},
    {"Español", "Spanish"}, {"Polski", "Polish"},    {"Eesti", "Estonian"},
};

namespace {

// The main window's texts, translated in its context.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QSettings PlatformSettings()
{
    // These platform settings are used here only for the Language key.
    return QSettings(QStringLiteral("MarlpineQt"), QStringLiteral("MarlpineQt"));
}

QColor StoredColor(const char* key)
{
    QColor color;
    // The stored value is a QColor::name() string such as "#3366ff", so setNamedColor can parse it
    // back.
    color.setNamedColor(Item::FromKeyAttribute("color_setting", key, "color_setting_value").toQString());
    return color;
}

void InstallFont(const QString& text)
{
    QFont font;
    // Reads the form written by QFont::toString, as stored in application_font.
    font.fromString(text);
    QApplication::setFont(font);
}

} // namespace

AppearanceOptions::AppearanceOptions(Ui_OptionsPage* form, QWidget* window)
    : QObject(window), ui(form), m_window(window)
{}

void AppearanceOptions::DeclareSettings()
{
    const QPalette palette = QGuiApplication::palette();
    DataStore& store = DataStore::Instance();
    Type& setting = store.CreateType("color_setting", TypeKind::Entity, true);
    Type& value = store.CreateType("color_setting_value", TypeKind::Value, true);
    Type& defaultValue = store.CreateType("color_setting_default_value", TypeKind::Value, true);
    Type& text = store.CreateType("color_setting_text", TypeKind::Value, true);
    setting.Relate(value, 1, 0);
    setting.Relate(defaultValue, 1, 0);
    setting.Relate(text, 0, 0);
    if (DataSaver* saver = DataSaver::Instance()) {
        saver->AddPersistentType("color_setting");
        saver->AddPersistentType("color_setting_value");
    }
    for (const ColorSetting& color : kColorSettings) {
        // For example, transfer_queued has role -1, so it starts as QColor(0x3366ff), whose name
        // is "#3366ff". That same string becomes both its value and its default.
        const QColor initial = color.role >= 0 ? palette.color(QPalette::ColorRole(color.role)) : QColor(color.rgb);
        const Item item = setting.GetItem(color.key);
        item.Relate(value.GetItem(initial.name()));
        item.Relate(text.GetItem(Tr(color.text)));
        item.Relate(defaultValue.GetItem(initial.name()));
    }
    connect(ui->defaultColorsButton, &QPushButton::clicked, this, &AppearanceOptions::resetColorSettings);
    connect(ui->selectColorsButton, &QPushButton::clicked, this, &AppearanceOptions::selectColorsRequested);
}

void AppearanceOptions::ApplyPalette()
{
    QPalette palette = QApplication::palette();
    for (const ColorSetting& color : kColorSettings)
        if (color.role >= 0)
            palette.setBrush(QPalette::All, QPalette::ColorRole(color.role), QBrush(StoredColor(color.key)));
    QApplication::setPalette(palette);
}

void AppearanceOptions::ApplyStoredAppearance()
{
    ApplyPalette();
    InstallFont(GlobalSetting("application_font"));
    EventPath* path = EventPath::FromType(DataStore::Instance(), "color_setting");
    // The path runs from each color_setting to its value, so relating a new value calls
    // ApplyColorSettings. That call rebuilds the whole palette whichever setting changed.
    EventPath::Step(path, "color_setting_value", MaskRelatedOnly);
    DataStore::Instance().Subscribe(
        path, new EventHandler<AppearanceOptions, Item>(this, &AppearanceOptions::ApplyColorSettings));
    connect(ui->selectApplicationFontButton, &QPushButton::clicked, this,
            &AppearanceOptions::onSelectApplicationFontClicked);
    connect(ui->defaultFontButton, &QPushButton::clicked, this, &AppearanceOptions::onDefaultFontClicked);
}

void AppearanceOptions::ApplyColorSettings(const Item&)
{
    ApplyPalette();
    emit colorsChanged();
}

void AppearanceOptions::resetColorSettings()
{
    QMessageBox question(
        QMessageBox::Question, QCoreApplication::translate("MainWindow", "Reset color settings?"),
        QCoreApplication::translate("MainWindow", "Are you sure you want to reset your client's color settings?"),
        QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter does not reset anything.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    Type* settings = DataStore::Instance().FindType("color_setting");
    if (!settings)
        return;
    for (const Item& setting : settings->AllItems()) {
        const Item initial = setting.Get("color_setting_default_value");
        // A setting without a default is left as it is.
        if (!initial)
            continue;
        // The old value is cleared first, so the setting holds only the default afterwards. The
        // new relation then triggers the subscription to apply the palette.
        setting.ClearRelated("color_setting_value");
        setting.Relate(Item::FromKey("color_setting_value", initial.toByteArray()));
    }
}

void AppearanceOptions::onSelectApplicationFontClicked()
{
    QFont current;
    // The stored font preselects the dialog's choice.
    current.fromString(GlobalSetting("application_font"));
    bool accepted = false;
    const QFont chosen = QFontDialog::getFont(&accepted, current, nullptr, QString());
    SetGlobalSetting("application_font", chosen.toString());
    QApplication::setFont(chosen);
}

void AppearanceOptions::onDefaultFontClicked()
{
    // The default font comes from a volatile setting and is saved as the application font.
    const QString font = VolatileSetting("default_application_font");
    SetGlobalSetting("application_font", font);
    InstallFont(font);
}

void AppearanceOptions::FillStyleAndLanguage()
{
    QString name = GlobalSetting("qt_style");
    // With no stored style, the current style's object name is used as the name to find.
    if (name.isEmpty() && QApplication::style())
        name = QApplication::style()->objectName();
    ui->stylesBox->addItems(QStyleFactory::keys());
    // MatchFixedString compares without case, so a stored "fusion" matches "Fusion".
    const int found = ui->stylesBox->findText(name, Qt::MatchFixedString);
    // The index is set before the signal is connected, so loading the page does not save the style
    // again.
    if (found >= 0 && !name.isEmpty()) {
        ui->stylesBox->setCurrentIndex(found);
        QApplication::setStyle(ui->stylesBox->itemText(found));
    }
    connect(ui->stylesBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onStylesBoxIndexChanged(ui->stylesBox->itemText(index)); });

    for (const Language& language : kLanguages)
        ui->languageBox->addItem(QString::fromUtf8(language.text), QString::fromLatin1(language.value));
    const QString stored = PlatformSettings().value(QStringLiteral("Language")).toString();
    // An empty stored value selects the first entry, English. A value not in the list gives
    // findData -1, which leaves nothing selected.
    ui->languageBox->setCurrentIndex(stored.isEmpty() ? 0 : ui->languageBox->findData(stored));
    connect(ui->languageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AppearanceOptions::onLanguageBoxIndexChanged);
}

void AppearanceOptions::onStylesBoxIndexChanged(const QString& name)
{
    if (name.isEmpty())
        return;
    QApplication::setStyle(name);
    SetGlobalSetting("qt_style", name);
}

void AppearanceOptions::onLanguageBoxIndexChanged(int index)
{
    // An index of -1 means the box has no selection, and nothing is stored.
    if (index < 0)
        return;
    // Only the stored value changes now. The message tells the user that it applies on the next
    // start.
    PlatformSettings().setValue(QStringLiteral("Language"), ui->languageBox->itemData(index).toString());
    QMessageBox::information(m_window, QCoreApplication::translate("MainWindow", "Language Setting"),
                             QCoreApplication::translate(
                                 "MainWindow", "Your language setting will take effect next time you run MarlpineQt."),
                             QMessageBox::Ok);
}

// AppearanceOptions: the look of the whole client from the UI page of the
// options: the sixteen colour settings (six make up the application palette,
// ten colour transfer rows and chat lines), the application font, the widget
// style and the interface language (applied at the next start).
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QObject>
#include <QPalette>
#include <QString>

class QWidget;
class Ui_OptionsPage;

class AppearanceOptions : public QObject, public DataHandler {
    Q_OBJECT
public:
    struct ColorSetting {
        const char* key;
        const char* text;
        // A palette role, or -1 with the fixed default below.
        int role;
        unsigned rgb;
    };
    static const ColorSetting kColorSettings[16];
    // The languages of the box: own name and stored value.
    struct Language {
        const char* text;
        const char* value;
    };
    static const Language kLanguages[9];

    AppearanceOptions(Ui_OptionsPage* ui, QWidget* window);

    // Before the load: the colour types and their defaults from the current
    // palette, and the font the client started with.
    void DeclareSettings();
    // After the load: the stored palette and font are installed, and colour
    // changes are followed from now on.
    void ApplyStoredAppearance();
    // Near the end of the start-up: the style and language boxes.
    void FillStyleAndLanguage();

    // The application palette with the six stored colours.
    static void ApplyPalette();

signals:
    // A colour changed; windows that colour rows refresh them.
    void colorsChanged();
    void selectColorsRequested();

public slots:
    void resetColorSettings();
    void onSelectApplicationFontClicked();
    void onDefaultFontClicked();
    void onStylesBoxIndexChanged(const QString& name);
    void onLanguageBoxIndexChanged(int index);

private:
    void ApplyColorSettings(const Item& changed);

    Ui_OptionsPage* ui;
    QWidget* m_window;
};

// "Select Colors": lists the colour settings, shows the selected one and lets
// the user pick a new one. Deleted when closed.
#pragma once

#include "qtclient/store/item.h"

#include <QColor>
#include <QDialog>
#include <QIcon>

class QComboBox;
class QLineEdit;
class QPushButton;

class ColorSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColorSelectionDialog(QWidget* parent = nullptr);

    // The 15 x 15 swatch shown beside each colour's label.
    static QIcon Swatch(const QColor& color);

    // Asks the user for a colour; replaced in tests. An invalid colour means
    // the user cancelled.
    using ColorPicker = std::function<QColor(const QColor& initial, QWidget* parent)>;
    static void SetColorPicker(ColorPicker picker);

public slots:
    void OnColorSelectionChanged(const QString& text);
    void OnChangeColorClicked();

private:
    // The color_setting item whose label is the text, or a null item.
    static Item SettingForLabel(const QString& text);
    void ShowColor(const QColor& color);

    QComboBox* colorSelectionBox = nullptr;
    QLineEdit* colorDisplay = nullptr;
    QPushButton* changeColorButton = nullptr;
};

/*
 * Lists the colour settings and changes them. Each color_setting item that has a
 * color_setting_text label becomes a combo entry with a swatch, and the field beside the combo
 * shows the selected colour. Change asks for a new colour and writes it back as the item's
 * color_setting_value. Entries are matched back to their items by label text alone. Colours are
 * asked for through one process-wide picker that can be replaced, and the Qt colour dialog is used
 * when none is set.
 */
#include "qtclient/forms/account/colorselectiondialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <functional>

namespace {

ColorSelectionDialog::ColorPicker& Picker()
{
    // Made on first use; an empty function means no picker is set.
    static ColorSelectionDialog::ColorPicker picker;
    return picker;
}

// A null setting, a missing value or an unparsable colour name all give an invalid QColor, which
// callers test with isValid().
QColor ParseColor(const Item& setting)
{
    const Item value = setting ? setting.Get("color_setting_value") : Item();
    return value ? QColor(value.toQString()) : QColor();
}

} // namespace

void ColorSelectionDialog::SetColorPicker(ColorPicker picker)
{
    // Applies to every dialog from now on; an empty function brings back the Qt colour dialog.
    Picker() = std::move(picker);
}

ColorSelectionDialog::ColorSelectionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorSelectionDialog"));
    resize(343, 41);
    setWindowTitle(tr("Select Colors"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    colorSelectionBox = new QComboBox(this);
    colorSelectionBox->setObjectName(QStringLiteral("colorSelectionBox"));
    colorSelectionBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalLayout->addWidget(colorSelectionBox);
    colorDisplay = new QLineEdit(this);
    colorDisplay->setObjectName(QStringLiteral("colorDisplay"));
    colorDisplay->setReadOnly(true);
    colorDisplay->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    colorDisplay->setMaximumWidth(50);
    horizontalLayout->addWidget(colorDisplay);
    changeColorButton = new QPushButton(tr("Change"), this);
    changeColorButton->setObjectName(QStringLiteral("changeColorButton"));
    horizontalLayout->addWidget(changeColorButton);

    // Connected before the items are added, so adding the first item, which makes it the current
    // one, already shows its colour.
    connect(colorSelectionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnColorSelectionChanged(colorSelectionBox->itemText(index)); });
    connect(changeColorButton, &QPushButton::clicked, this, &ColorSelectionDialog::OnChangeColorClicked);

    DataStore& store = DataStore::Instance();
    ItemSet settings;
    // Without a color_setting type the combo stays empty, and Change does nothing.
    if (Type* type = store.FindType("color_setting")) {
        for (const Item& setting : type->AllItems())
            if (setting.Has("color_setting_text"))
                settings.Insert(setting);
    }
    const ItemList sorted = ItemSet::SortedByText(settings, "color_setting_text", true, true);
    for (const Item& setting : sorted)
        colorSelectionBox->addItem(Swatch(ParseColor(setting)), setting.Get("color_setting_text").toQString());
}

QIcon ColorSelectionDialog::Swatch(const QColor& color)
{
    // Transparent first, so only the drawn square shows.
    QPixmap pixmap(15, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.setBrush(color);
    // With the one-pixel pen the rectangle covers pixels 0 to 14, the whole 15 x 15 pixmap: a
    // white border around the colour.
    painter.drawRect(0, 0, 14, 14);
    painter.end();
    return QIcon(pixmap);
}

Item ColorSelectionDialog::SettingForLabel(const QString& text)
{
    Type* type = DataStore::Instance().FindType("color_setting");
    if (!type)
        return Item();
    // Linear search that returns the first match, so two settings with the same label both resolve
    // to the one found first.
    for (const Item& setting : type->AllItems()) {
        const Item label = setting.Get("color_setting_text");
        if (label && label.toQString() == text)
            return setting;
    }
    return Item();
}

void ColorSelectionDialog::ShowColor(const QColor& color)
{
    QPalette palette = colorDisplay->palette();
    // Set for all three colour groups so the colour stays shown while the dialog is inactive or
    // disabled.
    palette.setColor(QPalette::Active, QPalette::Base, color);
    palette.setColor(QPalette::Inactive, QPalette::Base, color);
    palette.setColor(QPalette::Disabled, QPalette::Base, color);
    colorDisplay->setPalette(palette);
}

void ColorSelectionDialog::OnColorSelectionChanged(const QString& text)
{
    const QColor color = ParseColor(SettingForLabel(text));
    // An invalid colour leaves the previously shown colour in place.
    if (color.isValid())
        ShowColor(color);
}

void ColorSelectionDialog::OnChangeColorClicked()
{
    const Item setting = SettingForLabel(colorSelectionBox->currentText());
    if (!setting)
        return;
    const QColor initial = ParseColor(setting);
    // An invalid result means cancelled, and nothing is changed.
    const QColor chosen = Picker() ? Picker()(initial, this) : QColorDialog::getColor(initial, this, QString());
    if (!chosen.isValid())
        return;
    ShowColor(chosen);
    // The old value is cleared first, so the setting is left with exactly one value, stored as
    // lower-case "#rrggbb" text.
    setting.ClearRelated("color_setting_value");
    setting.Relate(Item::FromKey("color_setting_value", chosen.name(QColor::HexRgb).toLower()));
    // Only the current entry's icon changes; its label stays the same.
    colorSelectionBox->setItemIcon(colorSelectionBox->currentIndex(), Swatch(chosen));
}

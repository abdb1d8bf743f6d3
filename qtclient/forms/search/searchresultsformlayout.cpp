/*
 * Builds the search results tab's widgets by hand: a horizontal splitter holding the results tree
 * and the related-searches tree, above a filter row whose controls a spacer pushes to the right.
 * setupUi creates and names each widget, places it in the layouts, sets the texts through
 * retranslateUi, then connects the filter row's signals to the form's slots. The connections use
 * the string-based SIGNAL/SLOT macros, which are matched only at run time, so the form passed in
 * must declare those slots. retranslateUi writes through the widget pointers, so it can only run
 * after setupUi.
 */
#include "qtclient/forms/search/searchresultsformlayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Lets a control keep its preferred width while fixing its height, so the filter row stays one
// control tall when the form is resized.
void PreferredFixed(QWidget* widget)
{
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace

void Ui_SearchResultsForm::setupUi(QWidget* form)
{
    // Keeps any object name the caller already set; only an unnamed form gets the default.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("SearchResultsForm"));
    form->resize(940, 412);

    // The outer horizontal layout wraps one vertical layout: the splitter goes on top and the
    // filter row below it.
    horizontalLayout_2 = new QHBoxLayout(form);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_2->addLayout(verticalLayout);

    splitter = new QSplitter(Qt::Horizontal, form);
    splitter->setObjectName(QStringLiteral("splitter"));
    searchResultsTreeWidget = new QTreeWidget(splitter);
    searchResultsTreeWidget->setObjectName(QStringLiteral("searchResultsTreeWidget"));
    searchResultsTreeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With expansion on double-click turned off, a double-click only reaches the form's handler
    // and does not also open or close the row.
    searchResultsTreeWidget->setExpandsOnDoubleClick(false);
    searchResultsTreeWidget->setHeaderLabels({QStringLiteral("1")});
    splitter->addWidget(searchResultsTreeWidget);
    correlationsWidget = new QTreeWidget(splitter);
    correlationsWidget->setObjectName(QStringLiteral("correlationsWidget"));
    correlationsWidget->setRootIsDecorated(false);
    correlationsWidget->setHeaderLabels({QStringLiteral("1")});
    splitter->addWidget(correlationsWidget);
    verticalLayout->addWidget(splitter);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer takes all the spare width, so every control after it sits against the
    // right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    discardRepeatedResultsBox = new QCheckBox(form);
    discardRepeatedResultsBox->setObjectName(QStringLiteral("discardRepeatedResultsBox"));
    PreferredFixed(discardRepeatedResultsBox);
    horizontalLayout->addWidget(discardRepeatedResultsBox);
    pushButton = new QPushButton(form);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    PreferredFixed(pushButton);
    horizontalLayout->addWidget(pushButton);
    savedFiltersBox = new QComboBox(form);
    savedFiltersBox->setObjectName(QStringLiteral("savedFiltersBox"));
    PreferredFixed(savedFiltersBox);
    savedFiltersBox->setMinimumSize(0, 0);
    // The empty entry at index 0 must exist before retranslateUi, which sets item 0's text;
    // setItemText on a missing index changes nothing.
    savedFiltersBox->addItem(QString());
    horizontalLayout->addWidget(savedFiltersBox);
    filterEdit = new QLineEdit(form);
    filterEdit->setObjectName(QStringLiteral("filterEdit"));
    PreferredFixed(filterEdit);
    // Equal minimum and maximum pin the filter edit at 200 pixels wide.
    filterEdit->setMinimumWidth(200);
    filterEdit->setMaximumWidth(200);
    horizontalLayout->addWidget(filterEdit);
    pushButton_2 = new QPushButton(form);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    PreferredFixed(pushButton_2);
    pushButton_2->setMinimumWidth(60);
    pushButton_2->setMaximumWidth(60);
    horizontalLayout->addWidget(pushButton_2);
    saveFilterButton = new QPushButton(form);
    saveFilterButton->setObjectName(QStringLiteral("saveFilterButton"));
    PreferredFixed(saveFilterButton);
    saveFilterButton->setMaximumWidth(90);
    horizontalLayout->addWidget(saveFilterButton);
    defaultFilterBox = new QCheckBox(form);
    defaultFilterBox->setObjectName(QStringLiteral("defaultFilterBox"));
    PreferredFixed(defaultFilterBox);
    horizontalLayout->addWidget(defaultFilterBox);
    verticalLayout->addLayout(horizontalLayout);

    retranslateUi(form);

    // These connects come after the combo box got its first item, so that item's change of current
    // index from -1 to 0 calls no slot.
    QObject::connect(pushButton, SIGNAL(clicked()), form, SLOT(OnFilterHelpClicked()));
    QObject::connect(saveFilterButton, SIGNAL(clicked()), form, SLOT(OnSaveFilterClicked()));
    QObject::connect(filterEdit, SIGNAL(textChanged(QString)), form, SLOT(OnFilterTextChanged(QString)));
    QObject::connect(savedFiltersBox, SIGNAL(currentIndexChanged(int)), form, SLOT(OnSavedFiltersBoxIndexChanged(int)));
    QObject::connect(pushButton_2, SIGNAL(clicked()), form, SLOT(OnClearFilterClicked()));
    // clicked(bool) is emitted only on user clicks, not when the code calls setChecked, so setting
    // the box from saved state does not re-enter the slot.
    QObject::connect(defaultFilterBox, SIGNAL(clicked(bool)), form, SLOT(OnDefaultFilterBoxToggled(bool)));
}

void Ui_SearchResultsForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("SearchResultsForm", "Form"));
    discardRepeatedResultsBox->setText(QCoreApplication::translate("SearchResultsForm", "Discard Repeated Results"));
    pushButton->setText(QCoreApplication::translate("SearchResultsForm", "Filter Help"));
    savedFiltersBox->setItemText(0, QCoreApplication::translate("SearchResultsForm", "-- saved filters"));
    pushButton_2->setText(QCoreApplication::translate("SearchResultsForm", "Clear"));
    saveFilterButton->setText(QCoreApplication::translate("SearchResultsForm", "Save Filter"));
    defaultFilterBox->setText(QCoreApplication::translate("SearchResultsForm", "Default Filter"));
}

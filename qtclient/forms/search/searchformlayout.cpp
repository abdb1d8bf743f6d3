/*
 * Builds the widget tree of the search page and its captions. An outer tab widget holds three
 * pages. The first, manual searches, has the search box, the Search button, the target label and
 * box, and a splitter with the results tabs. The second, wish list searches, has a splitter with
 * the wish tabs and the wish list tree. The third is the received-searches form. setupUi ends by
 * calling retranslateUi, which sets all the captions and finds pages by widget, not by index.
 */
#include "qtclient/forms/search/searchformlayout.h"

#include "qtclient/forms/search/receivedsearchesform.h"
#include "qtclient/uikit/tabwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Settings shared by both results tab controls: they take the spare space, keep full tab titles
// and scroll instead, and show close buttons, which Initialize connects to tabCloseRequested.
void StretchingTabs(TabWidget* tabs)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    tabs->setSizePolicy(policy);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setUsesScrollButtons(true);
    tabs->setTabsClosable(true);
}

} // namespace

void Ui_SearchForm::setupUi(QWidget* form)
{
    // An object name set by the caller is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("SearchForm"));
    form->resize(757, 447);

    horizontalLayout_2 = new QHBoxLayout(form);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    tabWidget = new TabWidget(form);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setElideMode(Qt::ElideNone);
    tabWidget->setUsesScrollButtons(true);
    horizontalLayout_2->addWidget(tabWidget);

    // The page is created without a parent; addTab below gives it one.
    manualSearchesTab = new QWidget();
    manualSearchesTab->setObjectName(QStringLiteral("manualSearchesTab"));
    horizontalLayout_4 = new QHBoxLayout(manualSearchesTab);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_4->addLayout(verticalLayout);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    searchEdit = new QComboBox(manualSearchesTab);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setEditable(true);
    // NoInsert stops Enter from adding the text as an item; the history entries come from
    // AddSearchRecord only.
    searchEdit->setInsertPolicy(QComboBox::NoInsert);
    searchEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchEdit->setMinimumSize(0, 0);
    horizontalLayout_3->addWidget(searchEdit);
    searchButton = new QPushButton(manualSearchesTab);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setMaximumWidth(100);
    horizontalLayout_3->addWidget(searchButton);
    label = new QLabel(manualSearchesTab);
    label->setObjectName(QStringLiteral("label"));
    // Sized by its text, so that no font cuts the caption.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout_3->addWidget(label);
    searchTargetBox = new QComboBox(manualSearchesTab);
    searchTargetBox->setObjectName(QStringLiteral("searchTargetBox"));
    searchTargetBox->setMaximumWidth(200);
    horizontalLayout_3->addWidget(searchTargetBox);
    verticalLayout->addLayout(horizontalLayout_3);
    searchSplitter_2 = new QSplitter(Qt::Horizontal, manualSearchesTab);
    searchSplitter_2->setObjectName(QStringLiteral("searchSplitter_2"));
    searchTabControl = new TabWidget(searchSplitter_2);
    searchTabControl->setObjectName(QStringLiteral("searchTabControl"));
    StretchingTabs(searchTabControl);
    searchTabControl->setTabShape(QTabWidget::Rounded);
    searchTabControl->setMovable(true);
    searchSplitter_2->addWidget(searchTabControl);
    verticalLayout->addWidget(searchSplitter_2);
    tabWidget->addTab(manualSearchesTab, QString());

    wishListSearchesTab = new QWidget();
    wishListSearchesTab->setObjectName(QStringLiteral("wishListSearchesTab"));
    horizontalLayout = new QHBoxLayout(wishListSearchesTab);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchSplitter = new QSplitter(Qt::Horizontal, wishListSearchesTab);
    searchSplitter->setObjectName(QStringLiteral("searchSplitter"));
    wishListTabControl = new TabWidget(searchSplitter);
    wishListTabControl->setObjectName(QStringLiteral("wishListTabControl"));
    StretchingTabs(wishListTabControl);
    searchSplitter->addWidget(wishListTabControl);
    wishList = new QTreeWidget(searchSplitter);
    wishList->setObjectName(QStringLiteral("wishList"));
    // 16777215 is Qt's largest widget size, so the wish list has no size cap.
    wishList->setMaximumSize(16777215, 16777215);
    wishList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Wish rows can be renamed in place; the renames reach SearchForm through itemChanged.
    wishList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    wishList->setRootIsDecorated(false);
    wishList->setSortingEnabled(true);
    wishList->setHeaderLabels({QStringLiteral("1")});
    searchSplitter->addWidget(wishList);
    horizontalLayout->addWidget(searchSplitter);
    tabWidget->addTab(wishListSearchesTab, QString());

    // Built with no parent; adding it as a tab on the next lines parents it to the page's tab
    // widget.
    tab = new ReceivedSearchesForm(nullptr);
    tab->setObjectName(QStringLiteral("tab"));
    tabWidget->addTab(tab, QString());

    // Captions are set before the first page is made current.
    retranslateUi(form);
    tabWidget->setCurrentIndex(0);
}

void Ui_SearchForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("SearchForm", "Form"));
    searchButton->setText(QCoreApplication::translate("SearchForm", "Search"));
    label->setText(QCoreApplication::translate("SearchForm", "Search target:"));
    tabWidget->setTabText(tabWidget->indexOf(manualSearchesTab),
                          QCoreApplication::translate("SearchForm", "Manual Searches"));
    tabWidget->setTabText(tabWidget->indexOf(wishListSearchesTab),
                          QCoreApplication::translate("SearchForm", "Wish List Searches"));
    tabWidget->setTabText(tabWidget->indexOf(tab), QCoreApplication::translate("SearchForm", "Received Searches"));
}

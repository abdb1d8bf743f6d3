/*
 * Builds the share view's widgets in code: a message area of fixed height above a horizontal
 * splitter holding the folder tree and the file list, with a row of a label, the filter help
 * button and the filter line below. setupUi creates and parents them, then calls retranslateUi for
 * the texts; the header texts set here are replaced by the form.
 */
#include "qtclient/forms/browse/shareformlayout.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

void Ui_ShareForm::setupUi(QWidget* form)
{
    // A name the caller already set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("ShareForm"));
    form->resize(563, 371);
    horizontalLayout_2 = new QHBoxLayout(form);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    messageBrowser = new QTextBrowser(form);
    messageBrowser->setObjectName(QStringLiteral("messageBrowser"));
    messageBrowser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Capped at 60 pixels and fixed in height so the splitter gets the rest; links open through
    // the desktop, which the port check link needs.
    messageBrowser->setMaximumHeight(60);
    messageBrowser->setOpenExternalLinks(true);
    verticalLayout->addWidget(messageBrowser);
    splitter = new QSplitter(Qt::Horizontal, form);
    splitter->setObjectName(QStringLiteral("splitter"));
    folderTree = new QTreeWidget(splitter);
    folderTree->setObjectName(QStringLiteral("folderTree"));
    folderTree->headerItem()->setText(0, QStringLiteral("1"));
    splitter->addWidget(folderTree);
    fileList = new QTreeWidget(splitter);
    fileList->setObjectName(QStringLiteral("fileList"));
    fileList->setColumnCount(2);
    fileList->headerItem()->setText(0, QStringLiteral("1"));
    fileList->headerItem()->setText(1, QStringLiteral("2"));
    // Extended selection lets Download File(s) act on several rows; the form turns sorting on
    // after this.
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setSortingEnabled(false);
    splitter->addWidget(fileList);
    verticalLayout->addWidget(splitter);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // An empty label with a preferred width takes the free room to the left of the fixed-size
    // button and filter line.
    SearchFilterSpacer = new QLabel(form);
    SearchFilterSpacer->setObjectName(QStringLiteral("SearchFilterSpacer"));
    SearchFilterSpacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    horizontalLayout->addWidget(SearchFilterSpacer);
    filterHelpButton = new QPushButton(form);
    filterHelpButton->setObjectName(QStringLiteral("filterHelpButton"));
    filterHelpButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout->addWidget(filterHelpButton);
    filterEdit = new QLineEdit(form);
    filterEdit->setObjectName(QStringLiteral("filterEdit"));
    filterEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    filterEdit->setMinimumWidth(200);
    horizontalLayout->addWidget(filterEdit);
    verticalLayout->addLayout(horizontalLayout);
    horizontalLayout_2->addLayout(verticalLayout);
    retranslateUi(form);
}

void Ui_ShareForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("ShareForm", "Form"));
    SearchFilterSpacer->setText(QString());
    filterHelpButton->setText(QCoreApplication::translate("ShareForm", "Filter Help"));
}

/*
 * Builds the transfers window's widgets in code: a tab widget with a Downloads page and an Uploads
 * page, each holding a list above a row of speed-limit, slot and clear-complete controls. setupUi
 * creates and names every widget and layout, then calls retranslateUi for the visible texts,
 * selects the first tab and connects slots by object name. The object names set here are what that
 * connection matches, so renaming a widget changes which slots get connected.
 */
#include "qtclient/forms/transfers/transfersformlayout.h"

#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/treewidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Returns the object it was given, so creating, naming and storing a widget fit in one expression;
// the name is read as Latin-1.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The width is always fixed; only the vertical policy varies, with labels passing Preferred.
void Fixed(QWidget* widget, QSizePolicy::Policy vertical = QSizePolicy::Fixed)
{
    widget->setSizePolicy(QSizePolicy::Fixed, vertical);
}

// Both transfer lists share this setup: the custom context menu policy makes the list emit
// customContextMenuRequested instead of showing a default menu, and extended selection lets
// several rows be picked with Shift or Ctrl.
TreeWidget* List(QWidget* parent, const char* name)
{
    auto* list = Named(new TreeWidget(parent), name);
    list->headerItem()->setText(0, QStringLiteral("1"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Expands horizontally, pushing the controls to the left end of their row; each call makes a new
// item because the layout it is added to takes ownership.
QSpacerItem* Spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

void Ui_TransfersForm::setupUi(QWidget* form)
{
    // A name the caller already set is kept; only an unnamed form gets the default.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("TransfersForm"));
    form->resize(958, 495);
    horizontalLayout = Named(new QHBoxLayout(form), "horizontalLayout");
    transfersTabControl = Named(new TabWidget(form), "transfersTabControl");
    transfersTabControl->setContextMenuPolicy(Qt::CustomContextMenu);
    transfersTabControl->setTabShape(QTabWidget::Rounded);

    // The tab pages start without a parent; addTab reparents them into the tab widget.
    downloadsTab = Named(new QWidget(), "downloadsTab");
    verticalLayout_3 = Named(new QVBoxLayout(downloadsTab), "verticalLayout_3");
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(9, 9, 9, 9);
    // This layout has no widget of its own; addLayout below installs it inside verticalLayout_3.
    downloadsTabLayout = Named(new QVBoxLayout(), "downloadsTabLayout");
    downloadsTabLayout->setSpacing(0);
    downloadsWidget = Named(new QWidget(downloadsTab), "downloadsWidget");
    verticalLayout_4 = Named(new QVBoxLayout(downloadsWidget), "verticalLayout_4");
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    downloadsList = List(downloadsWidget, "downloadsList");
    verticalLayout_4->addWidget(downloadsList);
    horizontalLayout_4 = Named(new QHBoxLayout(), "horizontalLayout_4");
    downloadLimitCheckBox = Named(new QCheckBox(downloadsWidget), "downloadLimitCheckBox");
    Fixed(downloadLimitCheckBox);
    horizontalLayout_4->addWidget(downloadLimitCheckBox);
    downloadLimitSpinBox = Named(new QSpinBox(downloadsWidget), "downloadLimitSpinBox");
    Fixed(downloadLimitSpinBox);
    // A limit between 0 and 99999, which the label beside it gives as kilobytes per second.
    downloadLimitSpinBox->setRange(0, 99999);
    horizontalLayout_4->addWidget(downloadLimitSpinBox);
    label_2 = Named(new QLabel(downloadsWidget), "label_2");
    Fixed(label_2, QSizePolicy::Preferred);
    horizontalLayout_4->addWidget(label_2);
    clearDownloadsCheckBox = Named(new QCheckBox(downloadsWidget), "clearDownloadsCheckBox");
    horizontalLayout_4->addWidget(clearDownloadsCheckBox);
    horizontalLayout_4->addItem(Spacer());
    verticalLayout_4->addLayout(horizontalLayout_4);
    downloadsTabLayout->addWidget(downloadsWidget);
    verticalLayout_3->addLayout(downloadsTabLayout);
    // The tab text starts empty; retranslateUi fills it in.
    transfersTabControl->addTab(downloadsTab, QString());

    uploadsTab = Named(new QWidget(), "uploadsTab");
    verticalLayout_5 = Named(new QVBoxLayout(uploadsTab), "verticalLayout_5");
    uploadsTabLayout = Named(new QVBoxLayout(), "uploadsTabLayout");
    uploadsWidget = Named(new QWidget(uploadsTab), "uploadsWidget");
    verticalLayout_2 = Named(new QVBoxLayout(uploadsWidget), "verticalLayout_2");
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    uploadsList = List(uploadsWidget, "uploadsList");
    verticalLayout_2->addWidget(uploadsList);
    horizontalLayout_2 = Named(new QHBoxLayout(), "horizontalLayout_2");
    uploadSlotsSpinBox = Named(new QSpinBox(uploadsWidget), "uploadSlotsSpinBox");
    Fixed(uploadSlotsSpinBox);
    // At least one upload slot and at most 99.
    uploadSlotsSpinBox->setRange(1, 99);
    horizontalLayout_2->addWidget(uploadSlotsSpinBox);
    label_3 = Named(new QLabel(uploadsWidget), "label_3");
    Fixed(label_3, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(label_3);
    uploadLimitCheckBox = Named(new QCheckBox(uploadsWidget), "uploadLimitCheckBox");
    Fixed(uploadLimitCheckBox);
    horizontalLayout_2->addWidget(uploadLimitCheckBox);
    uploadLimitSpinBox = Named(new QSpinBox(uploadsWidget), "uploadLimitSpinBox");
    Fixed(uploadLimitSpinBox);
    uploadLimitSpinBox->setRange(0, 99999);
    horizontalLayout_2->addWidget(uploadLimitSpinBox);
    label = Named(new QLabel(uploadsWidget), "label");
    Fixed(label, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(label);
    clearUploadsCheckBox = Named(new QCheckBox(uploadsWidget), "clearUploadsCheckBox");
    Fixed(clearUploadsCheckBox);
    horizontalLayout_2->addWidget(clearUploadsCheckBox);
    horizontalLayout_2->addItem(Spacer());
    verticalLayout_2->addLayout(horizontalLayout_2);
    uploadsTabLayout->addWidget(uploadsWidget);
    verticalLayout_5->addLayout(uploadsTabLayout);
    transfersTabControl->addTab(uploadsTab, QString());

    horizontalLayout->addWidget(transfersTabControl);
    // Texts are set before the first tab is selected and before connectSlotsByName searches the
    // form's descendants for slots named on_<objectName>_<signal>.
    retranslateUi(form);
    transfersTabControl->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(form);
}

// Every text goes through QCoreApplication::translate under the "TransfersForm" context, so
// calling this again after the translator changes relabels the window; it needs the widgets that
// setupUi creates.
void Ui_TransfersForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("TransfersForm", "Form"));
    downloadLimitCheckBox->setText(QCoreApplication::translate("TransfersForm", "Limit Download Speed to"));
    label_2->setText(QCoreApplication::translate("TransfersForm", "Kilobytes Per Second"));
    clearDownloadsCheckBox->setText(QCoreApplication::translate("TransfersForm", "Clear Complete Downloads"));
    // The index is looked up with indexOf rather than assumed, so reordering the tabs leaves each
    // label on its own page.
    transfersTabControl->setTabText(transfersTabControl->indexOf(downloadsTab),
                                    QCoreApplication::translate("TransfersForm", "Downloads"));
    label_3->setText(QCoreApplication::translate("TransfersForm", "Upload Slots"));
    uploadLimitCheckBox->setText(QCoreApplication::translate("TransfersForm", "Limit Upload Speed to"));
    label->setText(QCoreApplication::translate("TransfersForm", "Kilobytes Per Second"));
    clearUploadsCheckBox->setText(QCoreApplication::translate("TransfersForm", "Clear Complete/Aborted Uploads"));
    transfersTabControl->setTabText(transfersTabControl->indexOf(uploadsTab),
                                    QCoreApplication::translate("TransfersForm", "Uploads"));
}

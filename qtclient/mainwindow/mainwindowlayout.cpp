/*
 * Builds the main window's widget tree by hand: a central widget holding one tab control whose
 * first six pages each host one working window, then an options page that embeds the options
 * layout, and a fixed tool bar along the top. Three helpers make a named page, a named box layout
 * on a page with fixed spacing and margins, and a named form added to that layout. setupUi adds
 * every page before it calls retranslateUi, which finds each page by pointer to set its caption,
 * and only then picks the starting tab and connects slots by name.
 */
#include "qtclient/mainwindow/mainwindowlayout.h"

#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/forms/users/userlistform.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/tabwidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Making the layout with the page as parent installs it as that page's layout; every page gets
// spacing 6 and margins of 11 on each side.
template <typename Layout>
Layout* PageLayout(QWidget* page, const char* name)
{
    auto* layout = new Layout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

QWidget* Page(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// A working window made with only its page as argument, named and added to
// the page's layout.
template <typename Form>
Form* Hosted(QWidget* page, QBoxLayout* layout, const char* name)
{
    // The form's parent is the page, which the layout test checks with parentWidget(); adding it
    // to the layout makes it fill the page.
    auto* form = new Form(page);
    form->setObjectName(QString::fromLatin1(name));
    layout->addWidget(form);
    return form;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // An object name the caller already set is kept, as the test's "KeptName" window shows; only
    // an unnamed window becomes "MainWindow".
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1097, 706);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/offline_icon"), QSize(), QIcon::Normal, QIcon::Off);
    window->setWindowIcon(icon);
    window->setStyleSheet(QString());
    window->setDockNestingEnabled(true);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // This layout holds only the tab control, which is added to it once every page is in place.
    horizontalLayout_34 = PageLayout<QHBoxLayout>(centralWidget, "horizontalLayout_34");
    tabControl = new TabWidget(centralWidget);
    tabControl->setObjectName(QStringLiteral("tabControl"));

    // The six working windows, each made with only its page and added to the
    // page's layout; their constructors build their widgets and nothing
    // more, and the main window finishes each at its step of the start-up.
    transfersTab = Page("transfersTab");
    horizontalLayout_6 = PageLayout<QHBoxLayout>(transfersTab, "horizontalLayout_6");
    transfersForm = Hosted<TransfersForm>(transfersTab, horizontalLayout_6, "transfersForm");
    // The order of addTab calls fixes the tab indices: Transfers 0, Rooms 1, Chat 2, Search 3,
    // Users 4, Browse 5, Options 6. Each caption starts empty and is set by retranslateUi.
    tabControl->addTab(transfersTab, QString());
    roomsTab = Page("roomsTab");
    horizontalLayout = PageLayout<QHBoxLayout>(roomsTab, "horizontalLayout");
    roomsForm = Hosted<RoomsForm>(roomsTab, horizontalLayout, "roomsForm");
    tabControl->addTab(roomsTab, QString());
    chatTab = Page("chatTab");
    horizontalLayout_2 = PageLayout<QHBoxLayout>(chatTab, "horizontalLayout_2");
    chatsForm = Hosted<ChatsForm>(chatTab, horizontalLayout_2, "chatsForm");
    tabControl->addTab(chatTab, QString());
    searchTab = Page("searchTab");
    verticalLayout_2 = PageLayout<QVBoxLayout>(searchTab, "verticalLayout_2");
    searchForm = Hosted<SearchForm>(searchTab, verticalLayout_2, "searchForm");
    tabControl->addTab(searchTab, QString());
    tab_2 = Page("tab_2");
    horizontalLayout_8 = PageLayout<QHBoxLayout>(tab_2, "horizontalLayout_8");
    userListForm = Hosted<UserListForm>(tab_2, horizontalLayout_8, "userListForm");
    tabControl->addTab(tab_2, QString());
    sharesTab = Page("sharesTab");
    horizontalLayout_7 = PageLayout<QHBoxLayout>(sharesTab, "horizontalLayout_7");
    sharesForm = Hosted<SharesForm>(sharesTab, horizontalLayout_7, "sharesForm");
    tabControl->addTab(sharesTab, QString());

    optionsTab = Page("optionsTab");
    horizontalLayout_32 = PageLayout<QHBoxLayout>(optionsTab, "horizontalLayout_32");
    optionsTabControl = new TabWidget(optionsTab);
    optionsTabControl->setObjectName(QStringLiteral("optionsTabControl"));
    optionsTabControl->setTabShape(QTabWidget::Rounded);
    horizontalLayout_32->addWidget(optionsTabControl);
    // Fills the options tab control with its pages; the four pointers copied next let the rest of
    // the window reach those widgets through this class instead of through options.
    options.setupUi(optionsTabControl);
    loginOptionsTab = options.loginOptionsTab;
    usernameEdit = options.usernameEdit;
    fileSharingOptionsTab = options.fileSharingOptionsTab;
    downloadFolderEdit = options.downloadFolderEdit;
    tabControl->addTab(optionsTab, QString());

    horizontalLayout_34->addWidget(tabControl);
    window->setCentralWidget(centralWidget);

    mainToolBar = new ActionSetToolBar(window);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setContextMenuPolicy(Qt::NoContextMenu);
    mainToolBar->setMovable(false);
    mainToolBar->setIconSize(QSize(16, 16));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    // Must come after every addTab, since retranslateUi locates each page with indexOf and a page
    // not yet added would get no caption.
    retranslateUi(window);

    // Index 6 is the Options page, the seventh tab added; FillOptionsPage may later switch to a
    // stored first tab.
    tabControl->setCurrentIndex(6);
    // The layout test expects this to leave the index at -1 when the options page has no pages.
    optionsTabControl->setCurrentIndex(0);
    // Connects any slot of the window named after an object and a signal, which is one reason
    // every widget above gets an object name.
    QMetaObject::connectSlotsByName(window);
}

void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MarlpineQt"));
    // Each caption is matched to its page by pointer, so reordering the addTab calls keeps
    // captions right.
    tabControl->setTabText(tabControl->indexOf(transfersTab), QCoreApplication::translate("MainWindow", "Transfers"));
    tabControl->setTabText(tabControl->indexOf(roomsTab), QCoreApplication::translate("MainWindow", "Rooms"));
    tabControl->setTabText(tabControl->indexOf(chatTab), QCoreApplication::translate("MainWindow", "Chat"));
    tabControl->setTabText(tabControl->indexOf(searchTab), QCoreApplication::translate("MainWindow", "Search"));
    tabControl->setTabText(tabControl->indexOf(tab_2), QCoreApplication::translate("MainWindow", "Users"));
    tabControl->setTabText(tabControl->indexOf(sharesTab), QCoreApplication::translate("MainWindow", "Browse"));
    tabControl->setTabText(tabControl->indexOf(optionsTab), QCoreApplication::translate("MainWindow", "Options"));
}

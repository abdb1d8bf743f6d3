// Ui_MainWindow, the layout of the main window (written by hand; the file is
// not named ui_*.h so that the build's form compiler does not look for a form
// file behind it): one tab control filling the central area
// with the six working windows and the options page, and the action-set tool
// bar along the top. Holds a pointer to every widget it creates, named by the
// widget's object name; owns none of them (the window's parent chain does).
#pragma once

#include "qtclient/forms/options/optionslayout.h"

class ActionSetToolBar;
class ChatsForm;
class QHBoxLayout;
class QLineEdit;
class QMainWindow;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;
class RoomsForm;
class SearchForm;
class SharesForm;
class TransfersForm;
class UserListForm;

class Ui_MainWindow {
public:
    QWidget* centralWidget = nullptr;
    QHBoxLayout* horizontalLayout_34 = nullptr;
    QTabWidget* tabControl = nullptr;
    QWidget* transfersTab = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    TransfersForm* transfersForm = nullptr;
    QWidget* roomsTab = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    RoomsForm* roomsForm = nullptr;
    QWidget* chatTab = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    ChatsForm* chatsForm = nullptr;
    QWidget* searchTab = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    SearchForm* searchForm = nullptr;
    QWidget* tab_2 = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    UserListForm* userListForm = nullptr;
    QWidget* sharesTab = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    SharesForm* sharesForm = nullptr;
    QWidget* optionsTab = nullptr;
    QHBoxLayout* horizontalLayout_32 = nullptr;
    QTabWidget* optionsTabControl = nullptr;
    // The seven pages of the options page. The Login and File Sharing pages
    // carry the account and shares commands of the tool bar; their widgets
    // the other parts of the window use are named here too.
    Ui_OptionsPage options;
    QWidget* loginOptionsTab = nullptr;
    QLineEdit* usernameEdit = nullptr;
    QWidget* fileSharingOptionsTab = nullptr;
    QLineEdit* downloadFolderEdit = nullptr;
    // The client's one action-set tool bar.
    ActionSetToolBar* mainToolBar = nullptr;

    // Builds the whole tree into the window.
    void setupUi(QMainWindow* window);
    // Sets every text, translated in the context "MainWindow".
    void retranslateUi(QMainWindow* window);
};

namespace Ui {
using MainWindow = Ui_MainWindow;
}

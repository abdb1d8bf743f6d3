// Ui_SearchForm, the layout of the search window (written by hand): the
// pages "Manual Searches", "Wish List Searches" and "Received Searches".
// Holds a pointer to every widget it creates, named by the widget's object
// name; the form's parent chain owns them.
#pragma once

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
class ReceivedSearchesForm;
class TabWidget;

class Ui_SearchForm {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    TabWidget* tabWidget = nullptr;
    QWidget* manualSearchesTab = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QComboBox* searchEdit = nullptr;
    QPushButton* searchButton = nullptr;
    QLabel* label = nullptr;
    QComboBox* searchTargetBox = nullptr;
    QSplitter* searchSplitter_2 = nullptr;
    TabWidget* searchTabControl = nullptr;
    QWidget* wishListSearchesTab = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSplitter* searchSplitter = nullptr;
    TabWidget* wishListTabControl = nullptr;
    QTreeWidget* wishList = nullptr;
    ReceivedSearchesForm* tab = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

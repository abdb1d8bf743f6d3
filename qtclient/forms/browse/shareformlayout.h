// Ui_ShareForm: the fixed layout of one browsed share: a message area, the
// folder tree and file list side by side, and the filter row under them.
#pragma once

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

class Ui_ShareForm {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QTextBrowser* messageBrowser = nullptr;
    QSplitter* splitter = nullptr;
    QTreeWidget* folderTree = nullptr;
    QTreeWidget* fileList = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* SearchFilterSpacer = nullptr;
    QPushButton* filterHelpButton = nullptr;
    QLineEdit* filterEdit = nullptr;

    // Builds the widgets; the form connects their signals itself.
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

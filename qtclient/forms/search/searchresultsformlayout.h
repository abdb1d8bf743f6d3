// Ui_SearchResultsForm, the layout of one search results tab (written by
// hand): the results tree beside the related searches, and the filter row
// below them. Holds a pointer to every widget it creates, named by the
// widget's object name; the form's parent chain owns them.
#pragma once

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

class Ui_SearchResultsForm {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QTreeWidget* searchResultsTreeWidget = nullptr;
    QTreeWidget* correlationsWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* discardRepeatedResultsBox = nullptr;
    QPushButton* pushButton = nullptr; // "Filter Help"
    QComboBox* savedFiltersBox = nullptr;
    QLineEdit* filterEdit = nullptr;
    QPushButton* pushButton_2 = nullptr; // "Clear"
    QPushButton* saveFilterButton = nullptr;
    QCheckBox* defaultFilterBox = nullptr;

    // Builds the widgets into the form and connects the filter row to the
    // form's slots (the form must have them).
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

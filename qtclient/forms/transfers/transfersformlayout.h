// Ui_TransfersForm: the fixed layout of the transfers window: a tab widget
// with a Downloads and an Uploads page, each holding its list and a row of
// speed, slot and clear-complete controls. The form fills and connects them.
#pragma once

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QVBoxLayout;
class QWidget;
class TabWidget;
class TreeWidget;

class Ui_TransfersForm {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    TabWidget* transfersTabControl = nullptr;
    QWidget* downloadsTab = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* downloadsTabLayout = nullptr;
    QWidget* downloadsWidget = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    TreeWidget* downloadsList = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QCheckBox* downloadLimitCheckBox = nullptr;
    QSpinBox* downloadLimitSpinBox = nullptr;
    QLabel* label_2 = nullptr;
    QCheckBox* clearDownloadsCheckBox = nullptr;
    QWidget* uploadsTab = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QVBoxLayout* uploadsTabLayout = nullptr;
    QWidget* uploadsWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    TreeWidget* uploadsList = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QSpinBox* uploadSlotsSpinBox = nullptr;
    QLabel* label_3 = nullptr;
    QCheckBox* uploadLimitCheckBox = nullptr;
    QSpinBox* uploadLimitSpinBox = nullptr;
    QLabel* label = nullptr;
    QCheckBox* clearUploadsCheckBox = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

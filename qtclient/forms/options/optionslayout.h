// Ui_OptionsPage: the seven pages of the options page (Login, File Sharing,
// UI, General, User Info, Notification Sounds, Extras), built into the main
// window's optionsTabControl. Holds a pointer to every widget it creates,
// named by the widget's object name; owns none of them (the tab control's
// parent chain does). Texts are translated in the context "MainWindow".
#pragma once

// Forward declarations suffice because only pointers are held; optionslayout.cpp includes the full
// widget headers.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// The Notification Sounds rows: widget name prefix ("default" gives
// defaultSoundEdit, defaultSoundSelectFileButton, defaultSoundClearButton),
// label object and caption, and the event_sound item the row edits.
struct SoundEventRow {
    const char* prefix;
    // Object name of the row's QLabel; unlike the other widget names, it is not built from prefix.
    const char* labelName;
    // Source text marked with QT_TRANSLATE_NOOP, translated in the MainWindow context when the
    // label is created.
    const char* caption;
    const char* event;
};
// Eight entries, the same count as Ui_OptionsPage::kSoundRows. setupUi reads entry i for
// sounds[i].
extern const SoundEventRow kSoundEventRows[8];

// Every pointer starts null and only setupUi sets it, so a field read before setupUi is null.
// Copying the object copies pointers, not widgets.
class Ui_OptionsPage {
public:
    // The eight event rows of the Notification Sounds page, in page order.
    struct SoundRow {
        // In the row from left to right: label, read-only edit, Select File button, Clear button.
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* selectButton = nullptr;
        QPushButton* clearButton = nullptr;
    };
    // Bounds sounds, setupUi's row-name table and its reads of kSoundEventRows, so it has to equal
    // that array's eight entries.
    static constexpr int kSoundRows = 8;

    // Login
    QWidget* loginOptionsTab = nullptr;
    // Grid of the Login page, inside the page's outer horizontal layout.
    QGridLayout* gridLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* usernameEdit = nullptr;
    QLabel* label_4 = nullptr;
    // Read-only, fixed at 100 pixels wide.
    QLineEdit* listeningPortEdit = nullptr;
    QPushButton* checkPortsButton = nullptr;
    QLabel* obfuscatedPortLabel = nullptr;
    QCheckBox* uPnPCheckBox = nullptr;
    QCheckBox* NATPMPCheckBox = nullptr;
    QCheckBox* enableListeningPortsCheckBox = nullptr;
    QCheckBox* autoDisableListeningPortsCheckBox = nullptr;
    QSpinBox* autoDisableListeningPortsConnectionCountSpinBox = nullptr;
    QLabel* label_27 = nullptr;
    QSpinBox* autoDisableListeningPortsConnectionSecondsSpinBox = nullptr;
    QLabel* label_28 = nullptr;
    QSpinBox* autoDisableListeningPortsForSecondsSpinBox = nullptr;
    QLabel* label_29 = nullptr;
    QLabel* label_19 = nullptr;
    // Editable combo box; setupUi adds no items.
    QComboBox* serverPortBox = nullptr;

    // File Sharing
    QWidget* fileSharingOptionsTab = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* downloadFolderEdit = nullptr;
    // An empty label, not a spacer item, that fills the rest of the download folder row.
    QLabel* downloadFolderSpacer = nullptr;
    QLabel* label = nullptr;
    // Two columns, flat, with untranslated header titles.
    QTreeWidget* sharedFoldersList = nullptr;
    QCheckBox* maxUploadsPerUserCheckBox = nullptr;
    QLabel* label_6 = nullptr;
    QSpinBox* maxUploadsPerUserSpinBox = nullptr;
    QCheckBox* maxMBPerUserCheckBox = nullptr;
    QLabel* label_18 = nullptr;
    QSpinBox* maxMBPerUserSpinBox = nullptr;
    QCheckBox* immediatelyUploadSmallFilesCheckBox = nullptr;
    QLabel* label_24 = nullptr;
    QSpinBox* immediatelyUploadSmallFilesSpinBox = nullptr;
    QLabel* label_25 = nullptr;
    QCheckBox* acceptUserListUploadsCheckBox = nullptr;
    QCheckBox* emptyShareWarningCheckBox = nullptr;
    QLineEdit* emptyShareWarningEdit = nullptr;
    // Starts disabled after setupUi.
    QPushButton* saveEmptyShareWarningMessageButton = nullptr;
    QLabel* label_8 = nullptr;
    QLineEdit* excludedExtensionsEdit = nullptr;
    QPushButton* editExcludedExtensionsButton = nullptr;
    QCheckBox* dontDownloadSingleFilesIntoSubfolders = nullptr;
    QCheckBox* dontSplitDownloadsCheckBox = nullptr;
    QCheckBox* dontCreateUsernameFoldersCheckBox = nullptr;
    QCheckBox* maxResultsPerSearchCheckBox = nullptr;
    QLabel* label_21 = nullptr;
    QSpinBox* maxResultsPerSearchSpinBox = nullptr;
    QCheckBox* showPrivateResultsCheckBox = nullptr;
    QCheckBox* showPrivatelySharedFilesInSharesCheckBox = nullptr;
    QCheckBox* useDownloadFolderDialogCheckBox = nullptr;

    // UI
    QWidget* tab = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* label_22 = nullptr;
    QComboBox* languageBox = nullptr;
    QCheckBox* minimizeToTrayOnCloseCheckBox = nullptr;
    QCheckBox* useOldStyleTransfersCheckBox = nullptr;
    QCheckBox* useOldStyleSearchResultsCheckBox = nullptr;
    QCheckBox* showDownloadsAndUploadsInSameTabCheckBox = nullptr;
    QCheckBox* autoExpandSharesCheckBox = nullptr;
    QLabel* label_13 = nullptr;
    // Item indexes 0 to 3: Transfers, Rooms, Search, Users.
    QComboBox* firstOpenTabBox = nullptr;
    QLabel* label_5 = nullptr;
    // Item indexes 0 to 3, from Activity based to No timestamps.
    QComboBox* chatTimestampsBox = nullptr;
    QCheckBox* showAwayStatusCheckBox = nullptr;
    QCheckBox* openGroupsOnUserAddCheckBox = nullptr;
    QCheckBox* showDiagnosticsCheckBox = nullptr;
    QCheckBox* showEventButtonsCheckBox = nullptr;
    QCheckBox* downloadFoldersOnDoubleClickCheckBox = nullptr;
    QPushButton* selectColorsButton = nullptr;
    QPushButton* defaultColorsButton = nullptr;
    QPushButton* selectApplicationFontButton = nullptr;
    QPushButton* defaultFontButton = nullptr;
    QLabel* stylesLabel = nullptr;
    QComboBox* stylesBox = nullptr;
    QPushButton* clearSizeSettingsButton = nullptr;

    // General
    QWidget* tab_3 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QLabel* label_23 = nullptr;
    // Range 0 to 99.
    QSpinBox* saveEverySpinBox = nullptr;
    QLabel* label_26 = nullptr;
    QCheckBox* autoAwayOnIdleCheckBox = nullptr;
    QCheckBox* logRoomChatCheckBox = nullptr;
    QCheckBox* logPrivateChatCheckBox = nullptr;
    QLabel* label_30 = nullptr;
    QComboBox* notifyForMessagesFromBox = nullptr;
    QLabel* label_7 = nullptr;
    QComboBox* codePageBox = nullptr;
    QCheckBox* userLevelLoggingCheckBox = nullptr;
    QPushButton* clearSearchHistoryButton = nullptr;
    QPushButton* chatFilterWordsButton = nullptr;

    // User Info
    QWidget* tab_4 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QPushButton* selectPictureButton = nullptr;
    QLineEdit* userPictureFilenameEdit = nullptr;
    QPushButton* clearPictureButton = nullptr;
    QPlainTextEdit* userDescriptionEdit = nullptr;

    // Notification Sounds (defaultSoundEdit, privateChatSoundEdit, ...)
    QWidget* tab_5 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    // Indexed like kSoundEventRows, so sounds[0] is the row for the "default" entry.
    SoundRow sounds[kSoundRows];

    // Extras
    QWidget* extrasTab = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QPushButton* exportClientDataButton = nullptr;
    QPushButton* importClientDataButton = nullptr;
    QPushButton* importUserListButton = nullptr;

    // Adds the seven pages to the tab control and shows the first.
    void setupUi(QTabWidget* optionsTabControl);
};

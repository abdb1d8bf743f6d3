/*
 * Builds the options page's seven tabs by hand. Small helpers create each widget with its page as
 * Qt parent, an object name and a text translated in the MainWindow context. Row packs widgets
 * into horizontal rows on a page's box layout. setupUi fills the pointer fields of Ui_OptionsPage
 * as it creates each widget, so a field read before it runs is still null. The Login page is one
 * grid, and the other pages stack rows vertically; the Notification Sounds rows come from
 * kSoundEventRows. Each page is appended to the tab control in turn, and the first is made current
 * at the end.
 */
#include "qtclient/forms/options/optionslayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Read by index in step with Ui_OptionsPage::sounds and setupUi's rowNames, so this order is the
// order of rows on the Notification Sounds page. Captions are only marked for translation here and
// are translated when Label runs. Example: the second entry yields privateChatSoundEdit,
// privateChatSoundSelectFileButton and privateChatSoundClearButton beside label_10.
const SoundEventRow kSoundEventRows[8] = {
    {"default", "label_9", QT_TRANSLATE_NOOP("MainWindow", "Default Sound:"), "default"},
    {"privateChat", "label_10", QT_TRANSLATE_NOOP("MainWindow", "Private Chat:"), "private_chat"},
    {"roomChat", "label_17", QT_TRANSLATE_NOOP("MainWindow", "Room Chat:"), "room_chat"},
    {"wishlistResults", "label_11", QT_TRANSLATE_NOOP("MainWindow", "Wishlist Results:"), "wishlist"},
    {"shareBrowse", "label_12", QT_TRANSLATE_NOOP("MainWindow", "Browsed Share:"), "browse"},
    {"downloadAlert", "label_14", QT_TRANSLATE_NOOP("MainWindow", "Download Alert:"), "download"},
    {"userOnlineAlert", "label_15", QT_TRANSLATE_NOOP("MainWindow", "User Online Alert:"), "user_online"},
    {"userInfo", "label_16", QT_TRANSLATE_NOOP("MainWindow", "User Info:"), "user_info"},
};

namespace {

// Uses the MainWindow context, the same one every QT_TRANSLATE_NOOP mark in this file names, so
// marked texts and lookups match. With no translation loaded, the source text comes back
// unchanged.
QString Translate(const char* text)
{
    return QCoreApplication::translate("MainWindow", text, nullptr);
}

// With page as its Qt parent, the widget is deleted with the page. The name is copied into a
// QString, so a temporary QByteArray name from the sound loop only needs to live for the call.
template <typename W>
W* Make(QWidget* page, const char* name)
{
    auto* widget = new W(page);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Label(QWidget* page, const char* name, const char* text)
{
    QLabel* label = Make<QLabel>(page, name);
    label->setText(Translate(text));
    return label;
}

QCheckBox* Check(QWidget* page, const char* name, const char* text)
{
    QCheckBox* box = Make<QCheckBox>(page, name);
    // An empty text gives a box with no caption and skips the lookup. This is used where a QLabel
    // beside the box holds the words, as with maxUploadsPerUserCheckBox and label_6.
    box->setText(text[0] ? Translate(text) : QString());
    return box;
}

QPushButton* Button(QWidget* page, const char* name, const char* text)
{
    QPushButton* button = Make<QPushButton>(page, name);
    button->setText(Translate(text));
    return button;
}

// Both bounds are inclusive. QSpinBox starts at 0, so for a 1 to 999999 range setRange raises the
// value to 1.
QSpinBox* Spin(QWidget* page, const char* name, int minimum, int maximum)
{
    QSpinBox* spin = Make<QSpinBox>(page, name);
    spin->setRange(minimum, maximum);
    return spin;
}

// Every edit made here is read-only except emptyShareWarningEdit.
QLineEdit* Edit(QWidget* page, const char* name, bool readOnly)
{
    QLineEdit* edit = Make<QLineEdit>(page, name);
    edit->setReadOnly(readOnly);
    return edit;
}

// A row of widgets kept at their natural width at the left.
QHBoxLayout* Row(QBoxLayout* page, const char* name, std::initializer_list<QWidget*> widgets, bool spacer = true)
{
    // The row has no parent until addLayout hands it to page at the end. With spacer true, a
    // trailing expanding spacer takes the spare width and the widgets stay at the left. With
    // false, the widgets' own size policies share the width. The row is returned so a caller can
    // adjust it, as the Clear Search History row does.
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->setObjectName(QString::fromLatin1(name));
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    if (spacer)
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    page->addLayout(row);
    return row;
}

QWidget* Page(const char* name)
{
    // Created without a parent; addTab later hands the page to the tab control, which then owns
    // it.
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

template <typename Layout>
Layout* Outer(QWidget* page, const char* name)
{
    // Giving page to the constructor installs this as the page's top-level layout; every page gets
    // the same 6-pixel spacing and 11-pixel margins.
    auto* layout = new Layout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

void VerticalSpacer(QBoxLayout* layout, int width, int height)
{
    // Expanding vertically, the spacer takes the leftover height at the bottom, so the rows above
    // stay packed at the top. The width and height are only its size hint.
    layout->addItem(new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

} // namespace

// Each call creates a fresh set of widgets and appends seven more tabs, so it is called once per
// tab control. The order of the addTab calls is the tab order.
void Ui_OptionsPage::setupUi(QTabWidget* optionsTabControl)
{
    // --- Login ---
    loginOptionsTab = Page("loginOptionsTab");
    // p is repointed at each new page in turn, and every widget made until the next repoint is
    // parented to that page.
    QWidget* p = loginOptionsTab;
    // The outer horizontal layout holds a grid with columns 0 to 6. Widgets are created first and
    // placed into grid cells further down.
    auto* loginOuter = Outer<QHBoxLayout>(p, "horizontalLayout_30");
    gridLayout = new QGridLayout();
    gridLayout->setSpacing(6);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    loginOuter->addLayout(gridLayout);
    autoDisableListeningPortsCheckBox =
        Check(p, "autoDisableListeningPortsCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Automatically disable listening ports after"));
    autoDisableListeningPortsConnectionCountSpinBox =
        Spin(p, "autoDisableListeningPortsConnectionCountSpinBox", 1, 999999);
    label_27 = Label(p, "label_27", QT_TRANSLATE_NOOP("MainWindow", "connection attempts in"));
    autoDisableListeningPortsConnectionSecondsSpinBox =
        Spin(p, "autoDisableListeningPortsConnectionSecondsSpinBox", 1, 999999);
    label_28 = Label(p, "label_28", QT_TRANSLATE_NOOP("MainWindow", "seconds for"));
    autoDisableListeningPortsForSecondsSpinBox = Spin(p, "autoDisableListeningPortsForSecondsSpinBox", 1, 999999);
    label_29 = Label(p, "label_29", QT_TRANSLATE_NOOP("MainWindow", "seconds"));
    auto* sentence = new QHBoxLayout();
    sentence->setSpacing(6);
    sentence->setObjectName(QStringLiteral("horizontalLayout_46"));
    // The seven widgets read as one sentence in this order: box, count, "connection attempts in",
    // seconds, "seconds for", seconds, "seconds". The order here is the order on screen.
    for (QWidget* w : std::initializer_list<QWidget*>{autoDisableListeningPortsCheckBox,
                                                      autoDisableListeningPortsConnectionCountSpinBox, label_27,
                                                      autoDisableListeningPortsConnectionSecondsSpinBox, label_28,
                                                      autoDisableListeningPortsForSecondsSpinBox, label_29})
        sentence->addWidget(w);
    // Fixed at 100 pixels, the same width checkPortsButton takes as its minimum, so the two row-1
    // cells match.
    listeningPortEdit = Edit(p, "listeningPortEdit", true);
    listeningPortEdit->setFixedWidth(100);
    checkPortsButton = Button(p, "checkPortsButton", QT_TRANSLATE_NOOP("MainWindow", "Check Ports"));
    // 100 wide, or as wide as its text needs where a translation (or the
    // font) makes it longer; it does not stretch into the server port box's
    // column.
    checkPortsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    checkPortsButton->setMinimumWidth(100);
    label_19 = Label(p, "label_19", QT_TRANSLATE_NOOP("MainWindow", "Server port"));
    label_4 = Label(p, "label_4", QT_TRANSLATE_NOOP("MainWindow", "Listening port"));
    obfuscatedPortLabel = Label(p, "obfuscatedPortLabel", QT_TRANSLATE_NOOP("MainWindow", "Obfuscated port is..."));
    NATPMPCheckBox = Check(p, "NATPMPCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Use NAT-PMP port mapping"));
    usernameEdit = Edit(p, "usernameEdit", true);
    usernameEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usernameEdit->setFixedWidth(200);
    // The username box keeps its fixed 200 pixels, and the expanding spacer after it fills the
    // rest of grid columns 2 to 6 in row 0.
    auto* userRow = new QHBoxLayout();
    userRow->setSpacing(6);
    userRow->setObjectName(QStringLiteral("horizontalLayout_26"));
    userRow->addWidget(usernameEdit);
    userRow->addItem(new QSpacerItem(128, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    enableListeningPortsCheckBox =
        Check(p, "enableListeningPortsCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Enable listening ports"));
    uPnPCheckBox = Check(p, "uPnPCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Use UPnP port mapping"));
    label_2 = Label(p, "label_2", QT_TRANSLATE_NOOP("MainWindow", "Username"));
    serverPortBox = Make<QComboBox>(p, "serverPortBox");
    // Editable, so a value not in the list can be typed as well as picked. setupUi adds no items.
    // It spans columns 2 and 3 of row 8, under the listening port box and Check Ports.
    serverPortBox->setEditable(true);

    // Grid rows: 0 username, 1 listening port and Check Ports, 2 the label under the port, 3 to 5
    // the three port check boxes, 6 the auto-disable sentence, 7 a fixed gap, 8 server port, 9 an
    // expanding spacer that pushes everything up.
    gridLayout->addWidget(label_2, 0, 0);
    gridLayout->addLayout(userRow, 0, 2, 1, 5);
    gridLayout->addWidget(label_4, 1, 0);
    // Fixed 40-pixel spacer in column 1 keeps a gap between the label column and the fields.
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 1);
    gridLayout->addWidget(listeningPortEdit, 1, 2);
    gridLayout->addWidget(checkPortsButton, 1, 3);
    // Takes the spare width of row 1 across columns 4 to 6, so the edit and button keep their
    // sizes.
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4, 1, 3);
    gridLayout->addWidget(obfuscatedPortLabel, 2, 2, 1, 5);
    gridLayout->addWidget(uPnPCheckBox, 3, 0, 1, 7);
    gridLayout->addWidget(NATPMPCheckBox, 4, 0, 1, 7);
    gridLayout->addWidget(enableListeningPortsCheckBox, 5, 0, 1, 7);
    gridLayout->addLayout(sentence, 6, 0, 1, 6);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 6, 6);
    // Row 7 is a fixed 20-pixel vertical gap before the server port row.
    gridLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 7, 0);
    gridLayout->addWidget(label_19, 8, 0);
    gridLayout->addWidget(serverPortBox, 8, 2, 1, 2);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 0, 1, 7);
    // The tab title is looked up in the same MainWindow context that Translate uses.
    optionsTabControl->addTab(loginOptionsTab, QCoreApplication::translate("MainWindow", "Login"));

    // --- File Sharing ---
    fileSharingOptionsTab = Page("fileSharingOptionsTab");
    p = fileSharingOptionsTab;
    // File Sharing is a single vertical stack of rows and lone check boxes.
    verticalLayout = Outer<QVBoxLayout>(p, "verticalLayout");
    label_3 = Label(p, "label_3", QT_TRANSLATE_NOOP("MainWindow", "Download Folder"));
    label_3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    downloadFolderEdit = Edit(p, "downloadFolderEdit", true);
    // Fixed policy with a 400 to 500 pixel width range keeps the folder box from stretching with
    // the window.
    downloadFolderEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    downloadFolderEdit->setMaximumWidth(500);
    downloadFolderEdit->setMinimumWidth(400);
    // An empty QLabel, not a spacer item, takes the last slot of the row passed to Row with false.
    // Its default policy lets it grow into the leftover width.
    downloadFolderSpacer = Make<QLabel>(p, "downloadFolderSpacer");
    Row(verticalLayout, "horizontalLayout_5", {label_3, downloadFolderEdit, downloadFolderSpacer}, false);
    label = Label(p, "label", QT_TRANSLATE_NOOP("MainWindow", "Shared Folders"));
    verticalLayout->addWidget(label);
    sharedFoldersList = Make<QTreeWidget>(p, "sharedFoldersList");
    // Two columns with untranslated header titles "1" and "2". No root decoration, so top-level
    // items get no branch indent.
    sharedFoldersList->setColumnCount(2);
    sharedFoldersList->setHeaderLabels({QStringLiteral("1"), QStringLiteral("2")});
    sharedFoldersList->setRootIsDecorated(false);
    verticalLayout->addWidget(sharedFoldersList);
    // No caption; label_6 carries the text, and the spin box beside it accepts 0 to 99999.
    maxUploadsPerUserCheckBox = Check(p, "maxUploadsPerUserCheckBox", "");
    label_6 = Label(p, "label_6", QT_TRANSLATE_NOOP("MainWindow", "Limit maximum number of queued uploads per user"));
    maxUploadsPerUserSpinBox = Spin(p, "maxUploadsPerUserSpinBox", 0, 99999);
    Row(verticalLayout, "horizontalLayout_10", {maxUploadsPerUserCheckBox, label_6, maxUploadsPerUserSpinBox});
    maxMBPerUserCheckBox = Check(p, "maxMBPerUserCheckBox", "");
    label_18 =
        Label(p, "label_18", QT_TRANSLATE_NOOP("MainWindow", "Limit maximum megabytes of queued uploads per user"));
    maxMBPerUserSpinBox = Spin(p, "maxMBPerUserSpinBox", 0, 99999);
    Row(verticalLayout, "horizontalLayout_3", {maxMBPerUserCheckBox, label_18, maxMBPerUserSpinBox});
    immediatelyUploadSmallFilesCheckBox = Check(p, "immediatelyUploadSmallFilesCheckBox", "");
    label_24 = Label(p, "label_24", QT_TRANSLATE_NOOP("MainWindow", "Immediately upload files smaller than"));
    immediatelyUploadSmallFilesSpinBox = Spin(p, "immediatelyUploadSmallFilesSpinBox", 0, 99999);
    label_25 = Label(p, "label_25", QT_TRANSLATE_NOOP("MainWindow", "Kilobytes"));
    Row(verticalLayout, "horizontalLayout_39",
        {immediatelyUploadSmallFilesCheckBox, label_24, immediatelyUploadSmallFilesSpinBox, label_25});
    acceptUserListUploadsCheckBox = Check(p, "acceptUserListUploadsCheckBox",
                                          QT_TRANSLATE_NOOP("MainWindow", "Accept uploads from all user list users"));
    verticalLayout->addWidget(acceptUserListUploadsCheckBox);
    emptyShareWarningCheckBox =
        Check(p, "emptyShareWarningCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Send warning message to downloading users with empty shares"));
    verticalLayout->addWidget(emptyShareWarningCheckBox);
    emptyShareWarningEdit = Edit(p, "emptyShareWarningEdit", false);
    saveEmptyShareWarningMessageButton =
        Button(p, "saveEmptyShareWarningMessageButton", QT_TRANSLATE_NOOP("MainWindow", "Save"));
    // Starts disabled, and nothing in setupUi enables it.
    saveEmptyShareWarningMessageButton->setEnabled(false);
    Row(verticalLayout, "horizontalLayout_9", {emptyShareWarningEdit, saveEmptyShareWarningMessageButton}, false);
    label_8 =
        Label(p, "label_8", QT_TRANSLATE_NOOP("MainWindow", "Filename extensions excluded from folder downloads:"));
    // Read-only, so the extension list cannot be typed here; the Edit button sits beside it in the
    // same row.
    excludedExtensionsEdit = Edit(p, "excludedExtensionsEdit", true);
    editExcludedExtensionsButton = Button(p, "editExcludedExtensionsButton", QT_TRANSLATE_NOOP("MainWindow", "Edit"));
    Row(verticalLayout, "horizontalLayout_11", {label_8, excludedExtensionsEdit, editExcludedExtensionsButton}, false);
    dontDownloadSingleFilesIntoSubfolders =
        Check(p, "dontDownloadSingleFilesIntoSubfolders",
              QT_TRANSLATE_NOOP("MainWindow", "Don't create subfolders for single downloads"));
    verticalLayout->addWidget(dontDownloadSingleFilesIntoSubfolders);
    dontSplitDownloadsCheckBox =
        Check(p, "dontSplitDownloadsCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Don't put downloads in Downloading and Complete folders"));
    verticalLayout->addWidget(dontSplitDownloadsCheckBox);
    dontCreateUsernameFoldersCheckBox =
        Check(p, "dontCreateUsernameFoldersCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Don't create username folders"));
    verticalLayout->addWidget(dontCreateUsernameFoldersCheckBox);
    maxResultsPerSearchCheckBox = Check(p, "maxResultsPerSearchCheckBox", "");
    label_21 =
        Label(p, "label_21", QT_TRANSLATE_NOOP("MainWindow", "Limit maximum number of search results per search"));
    // A wider range than the other limits on this page: 0 to 1000000.
    maxResultsPerSearchSpinBox = Spin(p, "maxResultsPerSearchSpinBox", 0, 1000000);
    Row(verticalLayout, "horizontalLayout_36", {maxResultsPerSearchCheckBox, label_21, maxResultsPerSearchSpinBox});
    showPrivateResultsCheckBox =
        Check(p, "showPrivateResultsCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Show privately shared search results"));
    verticalLayout->addWidget(showPrivateResultsCheckBox);
    showPrivatelySharedFilesInSharesCheckBox =
        Check(p, "showPrivatelySharedFilesInSharesCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Show privately shared files when browsing user shares"));
    verticalLayout->addWidget(showPrivatelySharedFilesInSharesCheckBox);
    useDownloadFolderDialogCheckBox = Check(
        p, "useDownloadFolderDialogCheckBox",
        QT_TRANSLATE_NOOP("MainWindow", "Show files in folder dialog when downloading folders from search results"));
    verticalLayout->addWidget(useDownloadFolderDialogCheckBox);
    optionsTabControl->addTab(fileSharingOptionsTab, QCoreApplication::translate("MainWindow", "File Sharing"));

    // --- UI ---
    tab = Page("tab");
    p = tab;
    // UI page: a vertical stack of rows and check boxes.
    verticalLayout_5 = Outer<QVBoxLayout>(p, "verticalLayout_5");
    label_22 = Label(p, "label_22", QT_TRANSLATE_NOOP("MainWindow", "Language:"));
    languageBox = Make<QComboBox>(p, "languageBox");
    Row(verticalLayout_5, "horizontalLayout_37", {label_22, languageBox});
    minimizeToTrayOnCloseCheckBox =
        Check(p, "minimizeToTrayOnCloseCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Minimize to tray on close"));
    useOldStyleTransfersCheckBox = Check(
        p, "useOldStyleTransfersCheckBox",
        QT_TRANSLATE_NOOP("MainWindow",
                          "Use old-style transfers view (list instead of tree, requires a client restart to apply)"));
    useOldStyleSearchResultsCheckBox =
        Check(p, "useOldStyleSearchResultsCheckBox",
              QT_TRANSLATE_NOOP("MainWindow",
                                "Use old-style search results (list instead of tree, applies to new search windows)"));
    showDownloadsAndUploadsInSameTabCheckBox =
        Check(p, "showDownloadsAndUploadsInSameTabCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Show uploads and downloads in same tab"));
    autoExpandSharesCheckBox =
        Check(p, "autoExpandSharesCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Auto-expand newly browsed shares"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             minimizeToTrayOnCloseCheckBox, useOldStyleTransfersCheckBox, useOldStyleSearchResultsCheckBox,
             showDownloadsAndUploadsInSameTabCheckBox, autoExpandSharesCheckBox})
        verticalLayout_5->addWidget(w);
    label_13 = Label(p, "label_13", QT_TRANSLATE_NOOP("MainWindow", "First open tab when starting:"));
    firstOpenTabBox = Make<QComboBox>(p, "firstOpenTabBox");
    // AdjustToContents sizes the box to its longest item. The item order fixes each choice's
    // index: 0 Transfers, 1 Rooms, 2 Search, 3 Users.
    firstOpenTabBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* text : {QT_TRANSLATE_NOOP("MainWindow", "Transfers"), QT_TRANSLATE_NOOP("MainWindow", "Rooms"),
                             QT_TRANSLATE_NOOP("MainWindow", "Search"), QT_TRANSLATE_NOOP("MainWindow", "Users")})
        firstOpenTabBox->addItem(Translate(text));
    Row(verticalLayout_5, "horizontalLayout_19", {label_13, firstOpenTabBox});
    label_5 = Label(p, "label_5", QT_TRANSLATE_NOOP("MainWindow", "Chat timestamps:"));
    chatTimestampsBox = Make<QComboBox>(p, "chatTimestampsBox");
    chatTimestampsBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Index order: 0 Activity based, 1 Per message (short), 2 Per message (long), 3 No timestamps.
    for (const char* text :
         {QT_TRANSLATE_NOOP("MainWindow", "Activity based"), QT_TRANSLATE_NOOP("MainWindow", "Per message (short)"),
          QT_TRANSLATE_NOOP("MainWindow", "Per message (long)"), QT_TRANSLATE_NOOP("MainWindow", "No timestamps")})
        chatTimestampsBox->addItem(Translate(text));
    Row(verticalLayout_5, "horizontalLayout_14", {label_5, chatTimestampsBox});
    showAwayStatusCheckBox =
        Check(p, "showAwayStatusCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Show Away status in application icon"));
    openGroupsOnUserAddCheckBox =
        Check(p, "openGroupsOnUserAddCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Open groups dialog when a user is added to the list"));
    showDiagnosticsCheckBox = Check(p, "showDiagnosticsCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Show diagnostics"));
    showEventButtonsCheckBox =
        Check(p, "showEventButtonsCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Show event buttons"));
    downloadFoldersOnDoubleClickCheckBox = Check(p, "downloadFoldersOnDoubleClickCheckBox",
                                                 QT_TRANSLATE_NOOP("MainWindow", "Download folders on double-click"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{showAwayStatusCheckBox, openGroupsOnUserAddCheckBox, showDiagnosticsCheckBox,
                                         showEventButtonsCheckBox, downloadFoldersOnDoubleClickCheckBox})
        verticalLayout_5->addWidget(w);
    selectColorsButton = Button(p, "selectColorsButton", QT_TRANSLATE_NOOP("MainWindow", "Select Application Colors"));
    // Fixed policy keeps both buttons at their natural width, side by side before the row's
    // spacer.
    selectColorsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    defaultColorsButton = Button(p, "defaultColorsButton", QT_TRANSLATE_NOOP("MainWindow", "Default Colors"));
    defaultColorsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Row(verticalLayout_5, "horizontalLayout_31", {selectColorsButton, defaultColorsButton});
    selectApplicationFontButton =
        Button(p, "selectApplicationFontButton", QT_TRANSLATE_NOOP("MainWindow", "Select Application Font"));
    selectApplicationFontButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    defaultFontButton = Button(p, "defaultFontButton", QT_TRANSLATE_NOOP("MainWindow", "Default Font"));
    defaultFontButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Row(verticalLayout_5, "horizontalLayout_28", {selectApplicationFontButton, defaultFontButton});
    stylesLabel = Label(p, "stylesLabel", QT_TRANSLATE_NOOP("MainWindow", "Qt application style:"));
    stylesBox = Make<QComboBox>(p, "stylesBox");
    // Fixed policy with AdjustToContents sizes the box to whatever items are later added; setupUi
    // adds none.
    stylesBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stylesBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Row(verticalLayout_5, "applicationStyleLayout", {stylesLabel, stylesBox});
    clearSizeSettingsButton =
        Button(p, "clearSizeSettingsButton", QT_TRANSLATE_NOOP("MainWindow", "Reset Window and Column Size Settings"));
    Row(verticalLayout_5, "horizontalLayout_4", {clearSizeSettingsButton});
    VerticalSpacer(verticalLayout_5, 20, 183);
    optionsTabControl->addTab(tab, QCoreApplication::translate("MainWindow", "UI"));

    // --- General ---
    tab_3 = Page("tab_3");
    p = tab_3;
    verticalLayout_6 = Outer<QVBoxLayout>(p, "verticalLayout_6");
    label_23 = Label(p, "label_23", QT_TRANSLATE_NOOP("MainWindow", "Save client data every"));
    // Accepts 0 to 99 minutes.
    saveEverySpinBox = Spin(p, "saveEverySpinBox", 0, 99);
    label_26 = Label(p, "label_26", QT_TRANSLATE_NOOP("MainWindow", "minutes"));
    Row(verticalLayout_6, "horizontalLayout_38", {label_23, saveEverySpinBox, label_26});
    autoAwayOnIdleCheckBox =
        Check(p, "autoAwayOnIdleCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Automatically toggle away mode when idle"));
    logRoomChatCheckBox = Check(p, "logRoomChatCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Log room chat"));
    logPrivateChatCheckBox = Check(p, "logPrivateChatCheckBox", QT_TRANSLATE_NOOP("MainWindow", "Log private chat"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{autoAwayOnIdleCheckBox, logRoomChatCheckBox, logPrivateChatCheckBox})
        verticalLayout_6->addWidget(w);
    label_30 = Label(p, "label_30", QT_TRANSLATE_NOOP("MainWindow", "Notify when receiving private messages from"));
    notifyForMessagesFromBox = Make<QComboBox>(p, "notifyForMessagesFromBox");
    notifyForMessagesFromBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed at 150 pixels, the same width given to codePageBox; setupUi adds no items to either
    // box.
    notifyForMessagesFromBox->setFixedWidth(150);
    Row(verticalLayout_6, "horizontalLayout_25", {label_30, notifyForMessagesFromBox});
    label_7 =
        Label(p, "label_7", QT_TRANSLATE_NOOP("MainWindow", "Code Page to use to translate non-Unicode characters "));
    codePageBox = Make<QComboBox>(p, "codePageBox");
    codePageBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    codePageBox->setFixedWidth(150);
    Row(verticalLayout_6, "horizontalLayout_24", {label_7, codePageBox});
    userLevelLoggingCheckBox =
        Check(p, "userLevelLoggingCheckBox",
              QT_TRANSLATE_NOOP("MainWindow", "Enable user-level logging (only for special debugging purposes)"));
    verticalLayout_6->addWidget(userLevelLoggingCheckBox);
    clearSearchHistoryButton =
        Button(p, "clearSearchHistoryButton", QT_TRANSLATE_NOOP("MainWindow", "Clear Search History"));
    clearSearchHistoryButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // setSpacing(0) on the returned row removes the gap between the button and the row's trailing
    // spacer.
    Row(verticalLayout_6, "horizontalLayout_29", {clearSearchHistoryButton})->setSpacing(0);
    chatFilterWordsButton = Button(p, "chatFilterWordsButton", QT_TRANSLATE_NOOP("MainWindow", "Chat Filter Words"));
    Row(verticalLayout_6, "horizontalLayout_33", {chatFilterWordsButton});
    VerticalSpacer(verticalLayout_6, 20, 334);
    optionsTabControl->addTab(tab_3, QCoreApplication::translate("MainWindow", "General"));

    // --- User Info ---
    tab_4 = Page("tab_4");
    p = tab_4;
    // An outer horizontal layout holds one vertical layout: the picture row on top, then the
    // description editor below it.
    auto* infoOuter = Outer<QHBoxLayout>(p, "horizontalLayout_13");
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    infoOuter->addLayout(verticalLayout_3);
    selectPictureButton = Button(p, "selectPictureButton", QT_TRANSLATE_NOOP("MainWindow", "Select Picture"));
    userPictureFilenameEdit = Edit(p, "userPictureFilenameEdit", true);
    clearPictureButton = Button(p, "clearPictureButton", QT_TRANSLATE_NOOP("MainWindow", "Clear"));
    // Passed false, so there is no trailing spacer and the read-only filename edit stretches
    // between the two buttons.
    Row(verticalLayout_3, "horizontalLayout_12", {selectPictureButton, userPictureFilenameEdit, clearPictureButton},
        false);
    userDescriptionEdit = Make<QPlainTextEdit>(p, "userDescriptionEdit");
    verticalLayout_3->addWidget(userDescriptionEdit);
    optionsTabControl->addTab(tab_4, QCoreApplication::translate("MainWindow", "User Info"));

    // --- Notification Sounds ---
    tab_5 = Page("tab_5");
    p = tab_5;
    // Nested the same way as User Info: an outer horizontal layout around one vertical stack of
    // rows.
    auto* soundsOuter = Outer<QHBoxLayout>(p, "horizontalLayout_27");
    verticalLayout_4 = new QVBoxLayout();
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    soundsOuter->addLayout(verticalLayout_4);
    // Indexed by the same i as kSoundEventRows and sounds, so all three hold kSoundRows entries in
    // the same order.
    const char* const rowNames[kSoundRows] = {"horizontalLayout_15", "horizontalLayout_16", "horizontalLayout_23",
                                              "horizontalLayout_17", "horizontalLayout_18", "horizontalLayout_20",
                                              "horizontalLayout_21", "horizontalLayout_22"};
    for (int i = 0; i < kSoundRows; ++i) {
        const SoundEventRow& def = kSoundEventRows[i];
        SoundRow& row = sounds[i];
        // QByteArray so that prefix plus a suffix builds each object name. Example: "default"
        // gives defaultSoundEdit. Each temporary lives until the helper returns, and Make copies
        // it first.
        const QByteArray prefix(def.prefix);
        row.label = Label(p, def.labelName, def.caption);
        // At least 120 pixels, so the edits of the eight rows start at the same x unless a
        // translated caption is longer.
        row.label->setMinimumWidth(120);
        row.edit = Edit(p, prefix + "SoundEdit", true);
        // Lets the edit shrink below its default minimum size hint when the page is narrow.
        row.edit->setMinimumSize(0, 0);
        row.selectButton = Button(p, prefix + "SoundSelectFileButton", QT_TRANSLATE_NOOP("MainWindow", "Select File"));
        row.clearButton = Button(p, prefix + "SoundClearButton", QT_TRANSLATE_NOOP("MainWindow", "Clear"));
        Row(verticalLayout_4, rowNames[i], {row.label, row.edit, row.selectButton, row.clearButton}, false);
    }
    VerticalSpacer(verticalLayout_4, 20, 40);
    optionsTabControl->addTab(tab_5, QCoreApplication::translate("MainWindow", "Notification Sounds"));

    // --- Extras ---
    extrasTab = Page("extrasTab");
    p = extrasTab;
    verticalLayout_7 = Outer<QVBoxLayout>(p, "verticalLayout_7");
    exportClientDataButton =
        Button(p, "exportClientDataButton", QT_TRANSLATE_NOOP("MainWindow", "Export Client Configuration Data"));
    Row(verticalLayout_7, "horizontalLayout_40", {exportClientDataButton});
    importClientDataButton =
        Button(p, "importClientDataButton", QT_TRANSLATE_NOOP("MainWindow", "Import Client Configuration Data"));
    Row(verticalLayout_7, "horizontalLayout_41", {importClientDataButton});
    importUserListButton = Button(p, "importUserListButton",
                                  QT_TRANSLATE_NOOP("MainWindow", "Import User List from original Marlpine client"));
    // Minimum policy lets the button grow but never shrink below the width its long caption needs.
    importUserListButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    Row(verticalLayout_7, "horizontalLayout_42", {importUserListButton});
    VerticalSpacer(verticalLayout_7, 20, 414);
    optionsTabControl->addTab(extrasTab, QCoreApplication::translate("MainWindow", "Extras"));

    // Tabs were appended in order, so index 0 is the Login page.
    optionsTabControl->setCurrentIndex(0);
}

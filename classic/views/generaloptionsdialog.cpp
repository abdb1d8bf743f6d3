/*
 * Builds the "General options" window and moves values between its controls and the managers that
 * own them. CheckOptions lists each check box as a name, a label and a getter and setter bound
 * through the owner's GetInstance. BuildOptions makes the boxes in that list's order, OnInitDialog
 * fills them by index from a fresh list, and OnOK writes them back by the same index, so all three
 * depend on one order. The extension filter is edited on copies of the two sets read at open, and
 * OnOK sends the filter only the differences. accept closes the window only when OnOK returns
 * true.
 */
#include "classic/views/generaloptionsdialog.h"

#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/roomtickermanager.h"
#include "classic/uikit/framehost.h"
#include "classic/uikit/weblinks.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/privatechatviewmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A check box of an owner reached through its instance pointer; no getter
// and no setter while the owner does not exist.
template <class Owner>
CGeneralOptionsDialog::CheckOption Check(const char *name, const char *label, bool (Owner::*get)() const,
                                         void (Owner::*set)(bool))
{
    // Both functions stay null when the owner does not exist as the list is built; the dialog then
    // disables the box and OnOK skips it. The lambdas look the instance up again on each call, so
    // an owner that is gone by then reads as false and a set does nothing.
    CGeneralOptionsDialog::CheckOption option{name, label, nullptr, nullptr};
    if (Owner::GetInstance()) {
        option.get = [get] {
            Owner *owner = Owner::GetInstance();
            return owner && (owner->*get)();
        };
        option.set = [set](bool on) {
            if (Owner *owner = Owner::GetInstance())
                (owner->*set)(on);
        };
    }
    return option;
}

// Used on new extensions so the sets hold one case: "MP3" becomes "mp3", and AddExtension then
// finds it already present if "mp3" was added before.
QString Lower(const QString &text)
{
    // One character at a time, as typed; nothing else is checked.
    QString lower = text;
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

// Single selection matters: RemoveExtension acts only on the first selected item, which is then
// the only one.
QListWidget *ExtensionList(const char *name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Without autoDefault, a focused Add or Remove button does not become the default, so Enter in the
// window still goes to OK.
QPushButton *Button(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Only the typed line is kept; the caller reads it from m_text after an accepted exec.
CSelectExtensionDialog::CSelectExtensionDialog(QWidget *parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("selectExtensionDialog"));
    setWindowTitle(QStringLiteral("Select Extension"));
    m_edit->setObjectName(QStringLiteral("extension"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select extension:"), this));
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSelectExtensionDialog::accept()
{
    // Stored before the check so the caller can read m_text. Only the empty string is refused: " "
    // passes and reaches AddExtension as typed.
    m_text = m_edit->text();
    if (m_text.isEmpty()) {
        ui::MsgOk(QStringLiteral("Please type in an extension, or click cancel."), this);
        return;
    }
    QDialog::accept();
}

// This order is the index order of m_checks and of the get and set loops; the order on screen is
// set separately in BuildOptions. Each call builds the list anew, so whether an owner exists is
// checked again on every call.
std::vector<CGeneralOptionsDialog::CheckOption> CGeneralOptionsDialog::CheckOptions()
{
    return {
        Check("listUsersFirst", "&Let users in list download first", &QueueManager::GetListUsersFirst,
              &QueueManager::SetListUsersFirst),
        Check("soundNotifications", "&Use sound notifications", &FrameHost::GetSoundNotifications,
              &FrameHost::SetSoundNotifications),
        Check("connectOnStartup", "&Connect on startup", &LoginManager::GetConnectOnStartup,
              &LoginManager::SetConnectOnStartup),
        Check("autoAway", "&Auto-set away when minimized", &AutoAwaySetter::IsEnabled, &AutoAwaySetter::SetEnabled),
        Check("refreshTrayIcon", "&Periodically refresh tray icon", &FrameHost::GetRefreshTrayIcon,
              &FrameHost::SetRefreshTrayIcon),
        Check("searchThroughServer", "&Search through server (not recommended for Windows 9x)",
              &SearchManager::GetSearchThroughServer, &SearchManager::SetSearchThroughServer),
        Check("hideTicker", "Hide ticker when entering room", &RoomTickerManager::GetHideTicker,
              &RoomTickerManager::SetHideTicker),
        Check("timestampMessages", "Timestamp private messages", &PrivateChatViewManager::GetTimestampMessages,
              &PrivateChatViewManager::SetTimestampMessages),
        Check("reopenChats", "&Reopen unclosed private chats from previous session",
              &PrivateChatViewManager::GetReopenChats, &PrivateChatViewManager::SetReopenChats),
        Check("awaitOwnChat", "&Await server's send of my own chat", &ChatroomUIManager::GetAwaitOwnChat,
              &ChatroomUIManager::SetAwaitOwnChat),
        Check("useUPnP", "Use uPnP (automatic port forwarding)", &PeerConnector::IsUPnPEnabled,
              &PeerConnector::SetUPnPEnabled),
    };
}

CGeneralOptionsDialog::CGeneralOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("generalOptionsDialog"));
    setWindowTitle(QStringLiteral("General options"));
    // Made with new for each use and freed by Qt when it closes, so callers must not keep the
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    // The options group takes three parts of the width to the extension group's two.
    groups->addWidget(BuildOptions(), 3);
    groups->addWidget(BuildExtensions(), 2);
    layout->addLayout(groups);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs last because it needs every widget the two Build calls made, including the buttons it
    // finds by object name.
    OnInitDialog();
}

CGeneralOptionsDialog::~CGeneralOptionsDialog() = default;

QWidget *CGeneralOptionsDialog::BuildOptions()
{
    auto *group = new QGroupBox(QStringLiteral("General Options"), this);
    auto *layout = new QVBoxLayout(group);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Listening port:"), group));
    m_port = new QLineEdit(group);
    m_port->setObjectName(QStringLiteral("listenPort"));
    m_port->setMaximumWidth(80);
    portRow->addWidget(m_port);
    QPushButton *test = Button("testFirewall", QStringLiteral("Test firewall and router settings"), group);
    connect(test, &QPushButton::clicked, this, [this] { OnTestFirewall(); });
    portRow->addWidget(test);
    portRow->addStretch(1);
    layout->addLayout(portRow);

    // m_checks gets the boxes in CheckOptions order, whatever order the layout below shows them
    // in.
    const std::vector<CheckOption> options = CheckOptions();
    for (const CheckOption &option : options) {
        auto *box = new QCheckBox(QString::fromUtf8(option.label), group);
        box->setObjectName(QString::fromLatin1(option.name));
        // A box whose owner does not exist cannot be changed; OnOK has no setter for it either.
        box->setEnabled(option.get != nullptr);
        m_checks.push_back(box);
    }
    // Shown in the window's own order; the hidden one is filled and read
    // like the others, so its value survives every OK.
    for (const char *name :
         {"soundNotifications", "listUsersFirst", "connectOnStartup", "autoAway", "refreshTrayIcon",
          "searchThroughServer", "hideTicker", "timestampMessages", "reopenChats", "awaitOwnChat", "useUPnP"}) {
        // Each name is matched against every box; a box whose name is not in the list above is
        // never placed in the layout, although it stays a child of the group.
        for (QCheckBox *box : m_checks) {
            if (box->objectName() == QLatin1String(name))
                layout->addWidget(box);
        }
    }
    // Found by object name, so that name must stay in CheckOptions, or findChild returns null
    // here.
    findChild<QCheckBox *>(QStringLiteral("searchThroughServer"))->setVisible(false);
    layout->addStretch(1);
    return group;
}

QWidget *CGeneralOptionsDialog::BuildExtensions()
{
    auto *group = new QGroupBox(QStringLiteral("File Extension Filtering"), this);
    auto *layout = new QGridLayout(group);
    // Rows: 0 label, 1 mode box, 2 list titles, 3 the two lists, 4 their buttons.
    layout->addWidget(new QLabel(QStringLiteral("Extension filtering mode:"), group), 0, 0, 1, 2);
    m_mode = new QComboBox(group);
    m_mode->setObjectName(QStringLiteral("filterMode"));
    // The item index is the mode value itself: 0 none, 1 disallow, 2 allow, as GetMode returns it
    // and OnModeChanged reads it.
    m_mode->addItems(
        {QStringLiteral("None"), QStringLiteral("Disallow extensions"), QStringLiteral("Allow extensions")});
    layout->addWidget(m_mode, 1, 0, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Disallowed Extensions"), group), 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("Allowed Extensions"), group), 2, 1);
    m_disallowedList = ExtensionList("disallowedList", group);
    m_allowedList = ExtensionList("allowedList", group);
    layout->addWidget(m_disallowedList, 3, 0);
    layout->addWidget(m_allowedList, 3, 1);
    // Makes an Add and a Remove button under one list and wires them to the given handlers.
    auto buttonPair = [this, group](const char *addName, const char *removeName, std::function<void()> onAdd,
                                    std::function<void()> onRemove) {
        auto *row = new QHBoxLayout;
        QPushButton *add = Button(addName, QStringLiteral("Add"), group);
        QPushButton *remove = Button(removeName, QStringLiteral("Remove"), group);
        connect(add, &QPushButton::clicked, this, onAdd);
        connect(remove, &QPushButton::clicked, this, onRemove);
        row->addWidget(add);
        row->addWidget(remove);
        return row;
    };
    layout->addLayout(
        buttonPair(
            "addDisallowed", "removeDisallowed", [this] { OnAddDisallowed(); }, [this] { OnRemoveDisallowed(); }),
        4, 0);
    layout->addLayout(buttonPair(
                          "addAllowed", "removeAllowed", [this] { OnAddAllowed(); }, [this] { OnRemoveAllowed(); }),
                      4, 1);
    return group;
}

void CGeneralOptionsDialog::OnInitDialog()
{
    const std::vector<CheckOption> options = CheckOptions();
    // Index i of this fresh list is assumed to be the box at m_checks[i]; a missing getter shows
    // the box unchecked.
    for (size_t i = 0; i < options.size(); ++i)
        m_checks[i]->setChecked(options[i].get && options[i].get());
    PeerConnector *peers = PeerConnector::GetInstance();
    // With no peer connector the field shows 0, which OnOK refuses until a port from 20 to 60000
    // is typed.
    m_port->setText(QString::number(peers ? peers->GetConfiguredListenPort() : 0));

    DownloadExtensionManager *extensions = DownloadExtensionManager::GetInstance();
    // Without the extension manager every filter control and button is disabled, and OnOK returns
    // before touching the filter.
    const bool filter = extensions != nullptr;
    for (QWidget *widget : std::initializer_list<QWidget *>{m_mode, m_allowedList, m_disallowedList})
        widget->setEnabled(filter);
    for (const char *name : {"addDisallowed", "removeDisallowed", "addAllowed", "removeAllowed"})
        findChild<QPushButton *>(QString::fromLatin1(name))->setEnabled(filter);
    if (!filter)
        return;
    const int mode = extensions->GetMode();
    // A mode outside 0 to 2 leaves no item selected, with both lists still enabled from above;
    // OnOK then leaves the stored mode as it is.
    if (mode >= 0 && mode <= 2) {
        m_mode->setCurrentIndex(mode);
        // Called directly because activated fires only when the user picks an item, not on
        // setCurrentIndex.
        OnModeChanged(mode);
    } else {
        m_mode->setCurrentIndex(-1);
    }
    connect(m_mode, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { OnModeChanged(index); });
    extensions->GetAllowedExtensions(m_allowedRead);
    // The read copy stays untouched as the base OnOK diffs against; only m_allowed follows the
    // user's edits.
    m_allowed = m_allowedRead;
    for (const std::string &extension : m_allowed)
        m_allowedList->addItem(ui::Ui(extension));
    extensions->GetDisallowedExtensions(m_disallowedRead);
    m_disallowed = m_disallowedRead;
    for (const std::string &extension : m_disallowed)
        m_disallowedList->addItem(ui::Ui(extension));
}

void CGeneralOptionsDialog::OnModeChanged(int index)
{
    // Mode 0 disables both lists, 1 enables only the disallowed list, 2 only the allowed one. The
    // Add and Remove buttons stay enabled in every mode.
    m_allowedList->setEnabled(index == 2);
    m_disallowedList->setEnabled(index == 1);
}

// Runs the modal extension prompt and adds the lowercased text to both the edited set and the
// list; the filter itself changes only on OK.
void CGeneralOptionsDialog::AddExtension(QListWidget *list, std::set<std::string> &edited)
{
    CSelectExtensionDialog select(this);
    if (ui::ExecDialog(&select) != QDialog::Accepted)
        return;
    const std::string extension = ui::Wire(Lower(select.m_text));
    // A duplicate adds nothing and shows no message: adding "MP3" while "mp3" is listed leaves
    // both unchanged.
    if (!edited.insert(extension).second)
        return;
    list->addItem(ui::Ui(extension));
}

void CGeneralOptionsDialog::RemoveExtension(QListWidget *list, std::set<std::string> &edited, const QString &refusal)
{
    // With nothing selected the given message is shown and both the set and the list stay as they
    // are.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) {
        ui::MsgOk(refusal, this);
        return;
    }
    // The set entry is found again from the row's display text turned back into wire form.
    edited.erase(ui::Wire(selected.front()->text()));
    // Deleting the item also takes it out of the list widget.
    delete selected.front();
}

void CGeneralOptionsDialog::OnAddAllowed()
{
    AddExtension(m_allowedList, m_allowed);
}

void CGeneralOptionsDialog::OnAddDisallowed()
{
    AddExtension(m_disallowedList, m_disallowed);
}

void CGeneralOptionsDialog::OnRemoveAllowed()
{
    RemoveExtension(
        m_allowedList, m_allowed,
        QStringLiteral("Please select an extension in the allowed extensions list before pressing this button."));
}

void CGeneralOptionsDialog::OnRemoveDisallowed()
{
    RemoveExtension(
        m_disallowedList, m_disallowed,
        QStringLiteral("Please select an extension in the disallowed extensions list before pressing this button."));
}

int CGeneralOptionsDialog::ReadPort(const QString &text)
{
    // Skips leading spaces and tabs, takes one optional sign, then reads digits up to the first
    // other character. Examples: "  8080x" gives 8080, "+80" gives 80, "-5" gives -5, and "" or
    // "abc" gives 0.
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Past this a number is out of every range the callers check, whatever
    // digits follow; it stays there rather than wrapping into one.
    constexpr int kTooLarge = 1000000000;
    int value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = value >= kTooLarge / 10 ? kTooLarge : value * 10 + (text[i].unicode() - '0');
    return negative ? -value : value;
}

void CGeneralOptionsDialog::OnTestFirewall()
{
    const int typed = ReadPort(m_port->text());
    PeerConnector *peers = PeerConnector::GetInstance();
    const int bound = peers ? peers->GetListenPort() : 0;
    // The test page opens only when a listener is bound and the bound port, the configured port
    // and the typed port are all one number; with configured 2234 but bound 2000, the restart
    // message is shown instead. With no site address the click does nothing.
    if (peers && bound != 0 && peers->GetConfiguredListenPort() == bound && typed == bound) {
        const QString site = web::SiteAddress();
        if (!site.isEmpty())
            web::Open(QUrl(site + QStringLiteral("/porttest.php?port=") + QString::number(bound)));
        return;
    }
    ui::MsgOk(QStringLiteral("You need to restart first your client to take into account the new listening port."),
              this);
}

bool CGeneralOptionsDialog::OnOK()
{
    // The port is checked before anything is applied, so a refused port leaves every option, the
    // port and the filter unchanged.
    const int port = ReadPort(m_port->text());
    if (port < 20 || port > 60000) {
        ui::MsgOk(QStringLiteral("Listening port must be in the range of 20-60,000."), this);
        return false;
    }
    const std::vector<CheckOption> options = CheckOptions();
    for (size_t i = 0; i < options.size(); ++i) {
        // Boxes without a setter, whose owner was missing, are skipped.
        if (options[i].set)
            options[i].set(m_checks[i]->isChecked());
    }
    if (PeerConnector *peers = PeerConnector::GetInstance())
        peers->SetConfiguredListenPort(port);

    DownloadExtensionManager *extensions = DownloadExtensionManager::GetInstance();
    if (!extensions)
        return true;
    // With no mode selected the stored mode is left as it is.
    if (m_mode->currentIndex() >= 0)
        extensions->SetMode(m_mode->currentIndex());
    // Only the differences go to the manager: with {avi, mp3} read and {mp3, zip} edited, zip is
    // added, avi removed and mp3 left alone.
    for (const std::string &extension : m_allowed) {
        if (!m_allowedRead.count(extension))
            extensions->AddAllowedExtension(extension);
    }
    for (const std::string &extension : m_allowedRead) {
        if (!m_allowed.count(extension))
            extensions->RemoveAllowedExtension(extension);
    }
    for (const std::string &extension : m_disallowed) {
        if (!m_disallowedRead.count(extension))
            extensions->AddDisallowedExtension(extension);
    }
    for (const std::string &extension : m_disallowedRead) {
        if (!m_disallowed.count(extension))
            extensions->RemoveDisallowedExtension(extension);
    }
    return true;
}

void CGeneralOptionsDialog::accept()
{
    // A refused OnOK keeps the window open for correction.
    if (OnOK())
        QDialog::accept();
}

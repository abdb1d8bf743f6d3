/*
 * Builds the top command bar. It holds a status button whose popup menu connects, disconnects,
 * changes the login, sends feedback, shows the about box or exits, and beside it a CCommandRow of
 * command buttons. CCommandDialog keeps the row's items as the focused view's class buttons
 * followed by the global ones. A view's focus event calls SetCommandTarget, which swaps the class
 * items, and Rebuild then recreates the buttons and hands each one, with its action, to the row.
 * The row shows as many buttons as fit and offers the rest through an overflow menu.
 * CCommandDialog and CCommandBar each register themselves in a file-level pointer that GetInstance
 * returns.
 */
#include "classic/shell/commandbar.h"

#include "classic/network/loginmanager.h"
#include "classic/platform/mdiframe.h"
#include "classic/platform/menutable.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/shell/dialogs.h"
#include "classic/shell/mainframe.h"
#include "classic/uikit/formviewbase.h"
#include "classic/uikit/resources.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {
// Set by the most recently constructed CCommandDialog. Its destructor clears it only while it
// still points at that instance, so GetInstance may return null.
CCommandDialog *g_dialog = nullptr;
// Follows the same rule as g_dialog, for CCommandBar.
CCommandBar *g_bar = nullptr;

// Built once, on the first call; its ids are the ones OnStatusButton enables and dispatches on.
const std::vector<ui::MenuItem> &StatusMenu()
{
    static const std::vector<ui::MenuItem> menu = {
        {CCommandDialog::kConnect, "&Connect", {}},
        {CCommandDialog::kDisconnect, "&Disconnect", {}},
        {0, nullptr, {}},
        {CCommandDialog::kLoginAs, "&Login as...", {}},
        {0, nullptr, {}},
        {CCommandDialog::kFeedback, "Send &Feedback", {}},
        {CCommandDialog::kAbout, "&About MarlPine", {}},
        {0, nullptr, {}},
        {CCommandDialog::kExit, "&Exit", {}},
    };
    return menu;
}
} // namespace

CCommandDialog *CCommandDialog::GetInstance()
{
    return g_dialog;
}

std::string CCommandDialog::ViewClass(const CFormViewBase *view)
{
    // Example: a view whose Kind() is 3 gets the class "view:3", which is the key AddCommand must
    // use to register buttons for such views.
    return "view:" + std::to_string(view->Kind());
}

namespace {
// Gap in pixels between row buttons. sizeHint and Arrange both add it, so the width Arrange tests
// against matches the width the hint reports.
constexpr int kCommandRowSpacing = 2;
} // namespace

CCommandRow::CCommandRow(QWidget *parent) : QWidget(parent), m_overflow(new QToolButton(this))
{
    setObjectName(QStringLiteral("commandRow"));
    m_overflow->setObjectName(QStringLiteral("commandOverflow"));
    m_overflow->setText(QStringLiteral("\u00bb"));
    m_overflow->setToolTip(QStringLiteral("More commands"));
    m_overflow->setAutoRaise(true);
    m_overflow->setFocusPolicy(Qt::NoFocus);
    // Stays hidden until Arrange finds the buttons wider than the row.
    m_overflow->hide();
    connect(m_overflow, &QToolButton::clicked, this, [this] { OnOverflow(); });
}

void CCommandRow::SetButtons(std::vector<Button> buttons)
{
    m_buttons = std::move(buttons);
    // Places the new buttons against the current width; updateGeometry makes the parent layout ask
    // for the new sizeHint. The previous buttons are not deleted here, because Rebuild does that.
    Arrange();
    updateGeometry();
}

std::vector<QToolButton *> CCommandRow::HiddenButtons() const
{
    std::vector<QToolButton *> hidden;
    for (const Button &entry : m_buttons) {
        // Reflects the last Arrange, so the result only means something after the row has been
        // laid out.
        if (entry.button->isHidden())
            hidden.push_back(entry.button);
    }
    return hidden;
}

QSize CCommandRow::sizeHint() const
{
    int width = 0;
    // Starts from the overflow button's height, so the row is never shorter than that button even
    // when it has no buttons.
    int height = m_overflow->sizeHint().height();
    for (const Button &entry : m_buttons) {
        const QSize size = entry.button->sizeHint();
        // Spacing goes only between buttons: three buttons of width 80 give 80+2+80+2+80 = 244,
        // and an empty row gives 0.
        width += (width ? kCommandRowSpacing : 0) + size.width();
        height = std::max(height, size.height());
    }
    return QSize(width, height);
}

QSize CCommandRow::minimumSizeHint() const
{
    // Asks only for the overflow button's width, so the layout can shrink the row until every
    // button sits in the menu; an empty row asks for no width.
    return QSize(m_buttons.empty() ? 0 : m_overflow->sizeHint().width(), sizeHint().height());
}

void CCommandRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize reruns the layout, so buttons hide or reappear as the width changes.
    Arrange();
}

void CCommandRow::Arrange()
{
    const int room = width();
    const bool allFit = sizeHint().width() <= room;
    // Without room for all, the overflow button keeps its place at the end.
    const int limit = allFit ? room : room - m_overflow->sizeHint().width() - kCommandRowSpacing;
    int x = 0;
    bool full = false;
    for (const Button &entry : m_buttons) {
        QToolButton *button = entry.button;
        const QSize size = button->sizeHint();
        // Once one button fails to fit, full stays true and every later button is hidden as well,
        // even a narrower one. The shown buttons are therefore always a prefix and the menu lists
        // the rest in order. Continuing the example, buttons at x = 0 and x = 82 fit, but the
        // third at 164 would end at 244, past 178, so it is hidden.
        full = full || x + size.width() > limit;
        if (full) {
            button->hide();
            continue;
        }
        button->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
        button->show();
        x += size.width() + kCommandRowSpacing;
    }
    m_overflow->setVisible(!allFit);
    if (!allFit) {
        const QSize size = m_overflow->sizeHint();
        // The overflow button sits right after the last shown button, at x = 164 in the example.
        m_overflow->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    }
}

void CCommandRow::OnOverflow()
{
    // The entries carry their commands: while the menu is open the row may
    // be built again (another window takes the focus), its buttons deleted
    // and its places taken by other commands.
    std::vector<std::function<void()>> runs;
    QMenu menu;
    menu.setObjectName(QStringLiteral("commandOverflowMenu"));
    for (const Button &entry : m_buttons) {
        if (!entry.button->isHidden())
            continue;
        // Only hidden buttons get entries, in row order, so the menu shows exactly what the row
        // could not.
        QAction *action = menu.addAction(entry.button->icon(), entry.button->text());
        runs.push_back(entry.run);
        action->setData(static_cast<int>(runs.size())); // 0 is "nothing chosen"
    }
    const int chosen = ui::TrackMenu(&menu, m_overflow->mapToGlobal(QPoint(0, m_overflow->height())), this);
    // The range and empty-function checks keep any result that is not one of the entries from
    // running anything.
    if (chosen > 0 && chosen <= static_cast<int>(runs.size()) && runs[static_cast<size_t>(chosen) - 1])
        runs[static_cast<size_t>(chosen) - 1]();
}

CCommandDialog::CCommandDialog(QWidget *parent)
    : QWidget(parent), m_status(new QToolButton(this)), m_row(new CCommandRow(this))
{
    // Registers this instance for GetInstance.
    g_dialog = this;
    setObjectName(QStringLiteral("commandDialog"));
    m_status->setObjectName(QStringLiteral("statusButton"));
    m_status->setAutoRaise(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setIconSize(QSize(60, 22));
    m_status->setIcon(QIcon(res::Bitmap(175)));
    m_status->setToolTip(QStringLiteral("Offline"));
    // The fixed size keeps the status button the same width whichever status icon it shows.
    m_status->setFixedSize(62, 24);
    connect(m_status, &QToolButton::clicked, this, [this] { OnStatusButton(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(3);
    layout->addWidget(m_status);
    // The row takes the width the frame has to spare, and no more.
    layout->addWidget(m_row, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Each view created from now on is hooked up, so its focus and destruction reach this dialog.
    CFormViewBase::CreatedEvent().Connect(this, &CCommandDialog::OnViewCreated);
    // Without a status manager the icon stays the offline one set above.
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->OwnStatusChanged.Connect(this, &CCommandDialog::OnOwnStatusChanged);
}

CCommandDialog::~CCommandDialog()
{
    if (g_dialog == this)
        g_dialog = nullptr;
}

void CCommandDialog::AddGlobalCommand(int bitmap, const std::string &text, int command)
{
    // Global items go after the class items, and the row is rebuilt at once.
    m_items.push_back(RowItem{std::string(), CommandButton{bitmap, text, command}});
    Rebuild();
}

void CCommandDialog::AddCommand(const std::string &windowClass, int bitmap, const std::string &text, int command)
{
    // Only stored. The row shows the button the next time SetCommandTarget switches to a window of
    // this class, so a window that is already current keeps its old set.
    m_classButtons[windowClass].push_back(CommandButton{bitmap, text, command});
}

void CCommandDialog::SetCommandTarget(ui::CommandTarget *window, const std::string &windowClass)
{
    // Refocusing the current window rebuilds nothing. A null window always goes on and clears the
    // class buttons.
    if (window && window == m_current)
        return;
    m_current = window;
    m_currentClass = window ? windowClass : std::string();
    // Class items always sit at the front, m_classButtonCount of them, so the old window's buttons
    // are removed by erasing that prefix.
    m_items.erase(m_items.begin(), m_items.begin() + m_classButtonCount);
    m_classButtonCount = 0;
    if (window) {
        auto it = m_classButtons.find(windowClass);
        if (it != m_classButtons.end()) {
            // Inserting at the front in reverse keeps registration order: with A then B
            // registered, B is inserted first and A then lands before it, giving A, B, then the
            // globals.
            for (auto button = it->second.rbegin(); button != it->second.rend(); ++button) {
                m_items.insert(m_items.begin(), RowItem{windowClass, *button});
                ++m_classButtonCount;
            }
        }
    }
    Rebuild();
}

void CCommandDialog::Rebuild()
{
    // Every old button is retired before the new ones are made, so a button is never shown twice.
    for (QToolButton *old : m_rowButtons) {
        old->hide();
        old->deleteLater(); // may be the button whose click is running
    }
    m_rowButtons.clear();
    std::vector<CCommandRow::Button> row;
    for (const RowItem &item : m_items) {
        auto *button = new QToolButton(m_row);
        button->setObjectName(QStringLiteral("command%1").arg(item.button.command));
        button->setText(ui::Ui(item.button.text));
        const QPixmap image = res::Bitmap(item.button.bitmap);
        if (!image.isNull())
            button->setIcon(QIcon(image.scaled(16, 16)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The action holds a QPointer and its own copy of the item. A click or menu choice after
        // the dialog is gone does nothing, and later changes to m_items do not alter what this
        // action sends.
        const QPointer<CCommandDialog> self(this);
        std::function<void()> run = [self, item] {
            if (self)
                self->RunItem(item);
        };
        // The button and its overflow-menu entry share this one function, so both routes send the
        // same command.
        connect(button, &QToolButton::clicked, this, run);
        m_rowButtons.push_back(button);
        row.push_back(CCommandRow::Button{button, std::move(run)});
    }
    m_row->SetButtons(std::move(row));
}

std::vector<std::string> CCommandDialog::RowTexts() const
{
    std::vector<std::string> texts;
    // Gives the texts as registered, without the ui::Ui conversion applied to the buttons.
    for (const RowItem &item : m_items)
        texts.push_back(item.button.text);
    return texts;
}

void CCommandDialog::OnButton(int index)
{
    // An index outside the row is ignored.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    RunItem(m_items[static_cast<size_t>(index)]);
}

void CCommandDialog::RunItem(const RowItem &item)
{
    // A window's command goes to no window of another class: the focus may
    // have moved on since the command was offered.
    ui::CommandTarget *target =
        item.windowClass.empty() ? m_defaultTarget : (m_currentClass == item.windowClass ? m_current : nullptr);
    // With no matching target the command is dropped without notice.
    if (target)
        target->OnCommand(item.button.command);
}

void CCommandDialog::OnViewCreated(CFormViewBase *view)
{
    view->m_focusEvent.Connect(this, &CCommandDialog::OnViewFocus);
    view->m_destroyedEvent.Connect(this, &CCommandDialog::OnViewDestroyed);
}

void CCommandDialog::OnViewFocus(CFormViewBase *view, bool &)
{
    // Focus on any hooked view makes it the target, under the class ViewClass derives; the bool is
    // left untouched.
    SetCommandTarget(view, ViewClass(view));
}

void CCommandDialog::OnViewDestroyed(CFormViewBase *view)
{
    // Only the pointer is cleared. The class's buttons stay in the row until the next
    // SetCommandTarget, and RunItem finds no target for them in the meantime.
    if (m_current == static_cast<ui::CommandTarget *>(view))
        m_current = nullptr;
}

void CCommandDialog::OnOwnStatusChanged(UserStatus status)
{
    static const std::map<int, std::pair<int, const char *>> bitmaps = {
        {US_OFFLINE, {175, "Offline"}}, {US_AWAY, {198, "Away"}}, {US_ONLINE, {176, "Online"}}};
    // A status outside the table leaves the icon, tooltip and StatusBitmap as they were.
    auto it = bitmaps.find(status);
    if (it == bitmaps.end())
        return;
    m_statusBitmap = it->second.first;
    m_status->setIcon(QIcon(res::Bitmap(m_statusBitmap)));
    m_status->setToolTip(QString::fromLatin1(it->second.second));
}

void CCommandDialog::OnStatusButton()
{
    std::unique_ptr<QMenu> menu(ui::BuildPopup(StatusMenu()));
    menu->setObjectName(QStringLiteral("statusMenu"));
    // A missing login manager counts as logged out, which enables Connect and Login as.
    const bool loggedIn = LoginManager::GetInstance() && LoginManager::GetInstance()->IsLoggedIn();
    ui::EnableItem(menu.get(), kConnect, !loggedIn);
    ui::EnableItem(menu.get(), kLoginAs, !loggedIn);
    ui::EnableItem(menu.get(), kDisconnect, loggedIn);
    // An id of 0, or any id outside the switch, falls to default and does nothing.
    const int id = ui::TrackMenu(menu.get(), m_status->mapToGlobal(QPoint(0, m_status->height() + 2)), this);
    switch (id) {
    case kConnect: OnConnect(); break;
    case kDisconnect: OnDisconnect(); break;
    case kLoginAs: OnLoginAs(); break;
    case kFeedback: OnFeedback(); break;
    case kAbout: OnAbout(); break;
    case kExit:
        // Exit does nothing unless onExit has been set.
        if (onExit)
            onExit();
        break;
    default: break;
    }
}

void CCommandDialog::OnConnect()
{
    // A user's choice ends any automatic reconnecting.
    if (CMainFrame *frame = CMainFrame::GetInstance())
        frame->SetReconnecting(false);
    if (LoginManager *login = LoginManager::GetInstance())
        login->Login();
}

void CCommandDialog::OnDisconnect()
{
    // Disconnecting by hand also ends automatic reconnecting, before the logout starts.
    if (CMainFrame *frame = CMainFrame::GetInstance())
        frame->SetReconnecting(false);
    if (LoginManager *login = LoginManager::GetInstance())
        login->Logout();
}

void CCommandDialog::OnLoginAs()
{
    // The dialog is built once, outside the loop, so each refusal reopens it with what the user
    // typed.
    CChangeLoginInfoDialog dialog(window());
    // The refusals are the dialog's: while one is open, the dialog and the
    // frame that holds it stay, and the dialog is asked for again only
    // while they do.
    for (;;) {
        if (ui::ExecDialog(&dialog) != QDialog::Accepted)
            return;
        if (dialog.UserName().isEmpty()) {
            ui::MsgOk(QStringLiteral("User name must not be empty. Please try again."), &dialog);
            continue;
        }
        // Both passwords are compared in ui::Wire form, the same form later handed to the login
        // manager.
        if (ui::Wire(dialog.Password()) != ui::Wire(dialog.Verify())) {
            ui::MsgOk(QStringLiteral("Passwords do not match. Please try again."), &dialog);
            continue;
        }
        LoginManager *login = LoginManager::GetInstance();
        // Without a login manager the dialog closes with no effect.
        if (!login)
            return;
        if (login->IsLoggedIn()) {
            ui::MsgOk(QStringLiteral("You're already logged in."), &dialog);
            continue;
        }
        // The name and password are set before Login, so the login uses the new values.
        login->SetUserName(ui::Wire(dialog.UserName()));
        login->SetPassword(ui::Wire(dialog.Password()));
        login->Login();
        return;
    }
}

void CCommandDialog::OnAbout()
{
    CAboutDlg about(window());
    // Runs modally and returns when the box is closed.
    ui::ExecDialog(&about);
}

void CCommandDialog::OnFeedback()
{
    // Opens the default mail handler with only a subject line and no recipient.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:?subject=MarlPine 155 Feedback")));
}

CCommandBar::CCommandBar(QWidget *parent) : QWidget(parent), m_dialog(new CCommandDialog(this))
{
    g_bar = this;
    setObjectName(QStringLiteral("commandBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero margins make the bar exactly the size of the dialog inside it.
    layout->addWidget(m_dialog);
}

CCommandBar::~CCommandBar()
{
    // Clears the registration only while it still points at this bar.
    if (g_bar == this)
        g_bar = nullptr;
}

CCommandBar *CCommandBar::GetInstance()
{
    return g_bar;
}

/*
 * Shows the address of the user's page on the network's web site and opens it in the desktop's
 * browser. The address is rebuilt from the login name and listen port whenever the login state
 * changes. The button stays disabled until a first address is set.
 */
#include "classic/shell/browserview.h"

#include "classic/network/peerconnector.h"
#include "classic/platform/uitext.h"
#include "classic/uikit/weblinks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
CBrowserView *g_view = nullptr;
}

std::string UrlEncode(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // Only ASCII letters and digits pass; a space becomes '+', and every other byte becomes
        // %xx in lower-case hex. So "Joe Doe!" gives Joe+Doe%21, and the UTF-8 bytes of é give
        // %c3%a9.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

CBrowserView::CBrowserView(QWidget *parent)
    : CFormViewBase(kKind, parent), m_addressEdit(new QLineEdit(this)), m_open(new QPushButton(this))
{
    g_view = this;
    setObjectName(QStringLiteral("browserView"));
    m_addressEdit->setObjectName(QStringLiteral("webAddress"));
    m_addressEdit->setReadOnly(true);
    m_addressEdit->setMinimumWidth(420);
    m_open->setObjectName(QStringLiteral("openInBrowser"));
    m_open->setText(QStringLiteral("&Open in Browser"));
    m_open->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Your page on the network's web site:"), this));
    layout->addWidget(m_addressEdit);
    layout->addWidget(m_open, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_address.empty())
            web::Open(QUrl(QString::fromStdString(m_address)));
    });
    if (LoginManager *login = LoginManager::GetInstance())
        login->StateChanged.Connect(this, &CBrowserView::OnLoginStateChanged);
    m_addressEdit->setPlaceholderText(QStringLiteral("No web site is set up."));
}

CBrowserView::~CBrowserView()
{
    if (g_view == this)
        g_view = nullptr;
}

CBrowserView *CBrowserView::GetInstance()
{
    return g_view;
}

void CBrowserView::OnLoginStateChanged(LoginState)
{
    const QString site = web::SiteAddress();
    // Without a web site the view keeps its placeholder and the button stays as it was.
    if (site.isEmpty())
        return;
    LoginManager *login = LoginManager::GetInstance();
    PeerConnector *peers = PeerConnector::GetInstance();
    std::string address = site.toStdString();
    address += "/userlogin.php?username=" + UrlEncode(login ? login->GetUserName() : std::string()) +
               "&version=156.1&port=" + std::to_string(peers ? peers->GetListenPort() : 0);
    // An unchanged address leaves the field alone, so a repeated state change does not reset its
    // cursor or selection.
    if (address == m_address)
        return;
    m_address = address;
    m_addressEdit->setText(ui::Ui(address));
    // Position 0 shows the start of a long address rather than its end.
    m_addressEdit->setCursorPosition(0);
    m_open->setEnabled(true);
}

void CBrowserView::ShowWeb()
{
    SetTitle("Web");
}

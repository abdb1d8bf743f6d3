#include "classic/shell/browserview.h"

#include "classic/network/peerconnector.h"
#include "classic/platform/uitext.h"
#include "classic/uikit/weblinks.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

namespace {
CBrowserView *g_view = nullptr;
}

std::string UrlEncode(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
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

CBrowserView::CBrowserView(std::unique_ptr<CWebPage> page, QWidget *parent)
    : CFormViewBase(kKind, parent), m_page(std::move(page)), m_back(new QPushButton(this)),
      m_forward(new QPushButton(this)), m_open(new QPushButton(this))
{
    g_view = this;
    setObjectName(QStringLiteral("browserView"));
    m_page->Widget()->setParent(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setText(QStringLiteral("&Back"));
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    m_forward->setText(QStringLiteral("&Forward"));
    m_open->setObjectName(QStringLiteral("openInBrowser"));
    m_open->setText(QStringLiteral("&Open in Browser"));
    m_open->setEnabled(false);
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(m_forward, &QPushButton::clicked, this, [this] { OnForward(); });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_address.empty())
            web::Open(QUrl(QString::fromStdString(m_address)));
    });
    if (LoginManager *login = LoginManager::GetInstance())
        login->StateChanged.Connect(this, &CBrowserView::OnLoginStateChanged);
    resize(640, 220);
    LayoutControls();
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
    if (site.isEmpty())
        return;
    LoginManager *login = LoginManager::GetInstance();
    PeerConnector *peers = PeerConnector::GetInstance();
    std::string address = site.toStdString();
    address += "/userlogin.php?username=" + UrlEncode(login ? login->GetUserName() : std::string()) +
               "&version=156.1&port=" + std::to_string(peers ? peers->GetListenPort() : 0);
    if (address == m_address)
        return;
    // Remembered before the page goes there: a page that fails to load is
    // not tried again until the address changes.
    m_address = address;
    m_open->setEnabled(true);
    // The encoded address is plain ASCII: nothing in it is re-encoded.
    m_page->Navigate(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

void CBrowserView::ShowWeb()
{
    LayoutControls();
    SetTitle("Web");
}

void CBrowserView::LayoutControls()
{
    const QRect area = rect();
    m_page->Widget()->setGeometry(5, 28, qMax(0, area.width() - 10), qMax(0, area.height() - 33));
    // The buttons are as wide as their texts need in the font in use, never
    // narrower than 40 and 50 pixels, with 3 pixels between them.
    const int back = qMax(40, m_back->sizeHint().width());
    const int forward = qMax(50, m_forward->sizeHint().width());
    m_back->setGeometry(5, 5, back, 20);
    m_forward->setGeometry(5 + back + 3, 5, forward, 20);
    m_open->setGeometry(5 + back + 3 + forward + 3, 5, m_open->sizeHint().width(), 20);
}

void CBrowserView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    LayoutControls();
}

void CBrowserView::OnBack()
{
    m_page->Back();
}

void CBrowserView::OnForward()
{
    m_page->Forward();
}

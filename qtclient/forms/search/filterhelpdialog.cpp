#include "qtclient/forms/search/filterhelpdialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

FilterHelpDialog* g_instance = nullptr;

QString Tr(const char* text)
{
    return QCoreApplication::translate("FilterHelpDialog", text);
}

} // namespace

FilterHelpDialog::FilterHelpDialog(QWidget* parent) : QDialog(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("FilterHelpDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(502, 416);
    setWindowTitle(Tr("Filter Help"));

    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout();
    outer->addLayout(column);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    QFont font = m_text->font();
    font.setPointSize(13);
    m_text->setFont(font);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFrameShape(QFrame::Box);
    m_text->setFrameShadow(QFrame::Plain);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setHtml(HelpHtml());
    column->addWidget(m_text);

    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(Tr("Ok"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(ok);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

FilterHelpDialog::~FilterHelpDialog()
{
    if (g_instance == this)
        g_instance = nullptr;
}

FilterHelpDialog* FilterHelpDialog::Instance()
{
    return g_instance;
}

FilterHelpDialog* FilterHelpDialog::ShowFor(QWidget* requester)
{
    FilterHelpDialog* dialog = g_instance ? g_instance : new FilterHelpDialog(requester);
    dialog->show();
    dialog->raise();
    return dialog;
}

QString FilterHelpDialog::HelpHtml()
{
    const QString p = QStringLiteral("<p style=\"margin:0px;\"><span style=\"font-size:8pt;\">%1</span></p>\n");
    // An empty paragraph keeps its line only with a break in it.
    const QString empty = QStringLiteral("<p style=\"margin:0px; font-size:8pt;\"><br /></p>\n");
    auto b = [](const char* text) { return QStringLiteral("<b>%1</b>").arg(QLatin1String(text)); };
    auto i = [](const char* text) { return QStringLiteral("<i>%1</i>").arg(QLatin1String(text)); };
    QString body;
    body += p.arg(Tr("Enter words into the filter box to only show combinations of folders and files that contain "
                     "those words. For example entering:"));
    body += empty + p.arg(QStringLiteral("lackluster container")) + empty;
    body += p.arg(Tr("into the filter box will only show files that either contain both those words (considering the "
                     "folder they are in as well.)"));
    body += empty;
    body += p.arg(Tr("Prefix a word with a dash to make sure files shown ") + b("don't") + Tr(" contain the word:"));
    body += empty + p.arg(QStringLiteral("lackluster container -bothersome")) + empty;
    body += p.arg(Tr("Will show the same files as the first example, except for files that have ") +
                  QStringLiteral("&quot;bothersome&quot;") + Tr(" in their name or in their folder name."));
    body += empty;
    body += p.arg(Tr("In addition, these special tokens will filter files based on certain attributes:"));
    body += empty;
    body += p.arg(b("minbitrate") + QStringLiteral(":") + i("number") +
                  Tr(" (show audio files with a minimum bitrate of ") + i("number") + QStringLiteral(".)"));
    body += p.arg(b("minfilesize") + QStringLiteral(":") + i("number") +
                  Tr(" (show files with a minimum filesize of ") + i("number") + QStringLiteral(" MB)"));
    body += p.arg(b("minfilesinfolder") + QStringLiteral(":") + i("number") + Tr(" (show folders with at least ") +
                  i("number") + Tr(" files in them)"));
    body += p.arg(b("isvbr") + Tr(" (show variable bitrate audio files)"));
    body += p.arg(b("iscbr") + Tr(" (show constant bitrate audio files)"));
    body += empty;
    body += p.arg(Tr("(Acceptable shorthands: ") + b("mbr") + Tr(" instead of ") + b("minbitrate") +
                  QStringLiteral(", ") + b("mfs") + QStringLiteral("<b><i> </i></b>") + Tr("instead of ") +
                  b("minfilesize") + QStringLiteral("<i>, </i>") + b("mfif") + Tr(" instead of ") +
                  b("minfilesinfolder") + QStringLiteral(")"));
    body += empty;
    body += p.arg(Tr("For example typing this into the filter box:"));
    body += empty;
    body += p.arg(QStringLiteral("lackluster container iscbr minbitrate:320 minfilesize:10 minfilesinfolder:8"));
    body += empty;
    body += p.arg(Tr("Will show all files with 'lackluster' and 'container' in their name or folder name, that are "
                     "constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and "
                     "that are in folders with at least 8 visible (non-filtered) files in them."));
    body += empty;
    body += p.arg(Tr("Using shorthands, this example is identical to the one above:"));
    body += empty;
    body += p.arg(QStringLiteral("lackluster container iscbr mbr:320 mfs:10 mfif:8"));
    body += empty;
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                          "p, li { white-space: pre-wrap; }\n</style></head>"
                          "<body style=\"font-family:'MS Shell Dlg 2'; font-size:13pt;\">\n") +
           body + QStringLiteral("</body></html>");
}

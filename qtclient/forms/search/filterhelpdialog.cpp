/*
 * Builds the filter help window: a read-only, selectable rich text view filled from HelpHtml, and
 * an Ok button that accepts the dialog. HelpHtml assembles its HTML from translated sentences,
 * each wrapped in a zero-margin paragraph, with empty paragraphs separating blocks and examples.
 * Keywords and example filters stay untranslated because they are the exact tokens that
 * ResultFilter::Parse reads. A file-scope pointer names the living dialog, so ShowFor brings that
 * one forward and makes a new one only when none exists.
 */
#include "qtclient/forms/search/filterhelpdialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that dialog,
// so a replaced dialog cannot clear its successor.
FilterHelpDialog* g_instance = nullptr;

} // namespace

FilterHelpDialog::FilterHelpDialog(QWidget* parent) : QDialog(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("FilterHelpDialog"));
    // Deleted when closed; the destructor then clears g_instance, and the next ShowFor builds a
    // new dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(502, 416);
    setWindowTitle(QCoreApplication::translate("FilterHelpDialog", "Filter Help"));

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
    // Read-only but selectable by mouse and keyboard, so the help can be copied but not edited.
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Filled once; the text does not change while the dialog lives.
    m_text->setHtml(HelpHtml());
    column->addWidget(m_text);

    auto* buttons = new QHBoxLayout();
    // Expanding spacers on both sides keep the Ok button centred.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(QCoreApplication::translate("FilterHelpDialog", "Ok"), this);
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
    // An existing dialog keeps its first parent. The requester becomes the parent only when no
    // dialog exists.
    FilterHelpDialog* dialog = g_instance ? g_instance : new FilterHelpDialog(requester);
    dialog->show();
    dialog->raise();
    return dialog;
}

QString FilterHelpDialog::HelpHtml()
{
    // arg inserts its text unchanged, so tags from the b and i helpers render as markup inside the
    // paragraph.
    const QString p = QStringLiteral("<p style=\"margin:0px;\"><span style=\"font-size:8pt;\">%1</span></p>\n");
    // An empty paragraph keeps its line only with a break in it.
    const QString empty = QStringLiteral("<p style=\"margin:0px; font-size:8pt;\"><br /></p>\n");
    // Helpers that wrap a fragment in bold or italic tags, to be used inside p.
    auto b = [](const QString& text) { return QStringLiteral("<b>%1</b>").arg(text); };
    auto i = [](const QString& text) { return QStringLiteral("<i>%1</i>").arg(text); };
    QString body;
    body += p.arg(QCoreApplication::translate(
        "FilterHelpDialog",
        "Enter words into the filter box to only show combinations of folders and files that contain "
        "those words. For example entering:"));
    // An example filter goes between two empty lines and stays untranslated, because it must be
    // typed exactly as shown.
    body += empty + p.arg(QStringLiteral("lackluster container")) + empty;
    body += p.arg(QCoreApplication::translate(
        "FilterHelpDialog",
        "into the filter box will only show files that either contain both those words (considering the "
        "folder they are in as well.)"));
    body += empty;
    body +=
        p.arg(QCoreApplication::translate("FilterHelpDialog", "Prefix a word with a dash to make sure files shown ") +
              b(QCoreApplication::translate("FilterHelpDialog", "don't")) +
              QCoreApplication::translate("FilterHelpDialog", " contain the word:"));
    body += empty + p.arg(QStringLiteral("lackluster container -bothersome")) + empty;
    body +=
        p.arg(QCoreApplication::translate(
                  "FilterHelpDialog", "Will show the same files as the first example, except for files that have ") +
              QStringLiteral("&quot;bothersome&quot;") +
              QCoreApplication::translate("FilterHelpDialog", " in their name or in their folder name."));
    body += empty;
    body += p.arg(QCoreApplication::translate(
        "FilterHelpDialog", "In addition, these special tokens will filter files based on certain attributes:"));
    body += empty;
    // Each keyword line has the keyword in bold, a placeholder in italics and a translated
    // description. The colon is kept outside the translation because Parse matches the prefix with
    // it, as in minbitrate:320.
    body += p.arg(b(QStringLiteral("minbitrate")) + QStringLiteral(":") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) +
                  QCoreApplication::translate("FilterHelpDialog", " (show audio files with a minimum bitrate of ") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) + QStringLiteral(".)"));
    body += p.arg(b(QStringLiteral("minfilesize")) + QStringLiteral(":") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) +
                  QCoreApplication::translate("FilterHelpDialog", " (show files with a minimum filesize of ") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) + QStringLiteral(" MB)"));
    body += p.arg(b(QStringLiteral("minfilesinfolder")) + QStringLiteral(":") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) +
                  QCoreApplication::translate("FilterHelpDialog", " (show folders with at least ") +
                  i(QCoreApplication::translate("FilterHelpDialog", "number")) +
                  QCoreApplication::translate("FilterHelpDialog", " files in them)"));
    body += p.arg(b(QStringLiteral("isvbr")) +
                  QCoreApplication::translate("FilterHelpDialog", " (show variable bitrate audio files)"));
    body += p.arg(b(QStringLiteral("iscbr")) +
                  QCoreApplication::translate("FilterHelpDialog", " (show constant bitrate audio files)"));
    body += empty;
    // Lists the short forms that Parse accepts in place of each long prefix, each set in bold like
    // the long form.
    body += p.arg(QCoreApplication::translate("FilterHelpDialog", "(Acceptable shorthands: ") +
                  b(QStringLiteral("mbr")) + QCoreApplication::translate("FilterHelpDialog", " instead of ") +
                  b(QStringLiteral("minbitrate")) + QStringLiteral(", ") + b(QStringLiteral("mfs")) +
                  QStringLiteral("<b><i> </i></b>") + QCoreApplication::translate("FilterHelpDialog", "instead of ") +
                  b(QStringLiteral("minfilesize")) + QStringLiteral("<i>, </i>") + b(QStringLiteral("mfif")) +
                  QCoreApplication::translate("FilterHelpDialog", " instead of ") +
                  b(QStringLiteral("minfilesinfolder")) + QStringLiteral(")"));
    body += empty;
    body += p.arg(QCoreApplication::translate("FilterHelpDialog", "For example typing this into the filter box:"));
    body += empty;
    // Parse turns iscbr, minbitrate:320 and minfilesize:10 into attribute conditions, and 10 MB
    // becomes 10 × 1000000 = 10000000 bytes. It reads minfilesinfolder:8 as a count, and
    // lackluster and container as plain words.
    body += p.arg(QStringLiteral("lackluster container iscbr minbitrate:320 minfilesize:10 minfilesinfolder:8"));
    body += empty;
    body += p.arg(QCoreApplication::translate(
        "FilterHelpDialog",
        "Will show all files with 'lackluster' and 'container' in their name or folder name, that are "
        "constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and "
        "that are in folders with at least 8 visible (non-filtered) files in them."));
    body += empty;
    body += p.arg(QCoreApplication::translate("FilterHelpDialog",
                                              "Using shorthands, this example is identical to the one above:"));
    body += empty;
    // The same filter as above, using the mbr:, mfs: and mfif: short forms.
    body += p.arg(QStringLiteral("lackluster container iscbr mbr:320 mfs:10 mfif:8"));
    body += empty;
    // Wraps the body in a document header whose style keeps white space in paragraphs (pre-wrap)
    // and sets the body's font size.
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                          "p, li { white-space: pre-wrap; }\n</style></head>"
                          "<body style=\"font-family:'MS Shell Dlg 2'; font-size:13pt;\">\n") +
           body + QStringLiteral("</body></html>");
}

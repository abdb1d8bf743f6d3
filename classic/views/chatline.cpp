/*
 * Helpers shared by chat windows: colour ranges for one line with the own name picked out,
 * spotting the send key on the input line, and taking the typed text out of it.
 */
#include "classic/views/chatline.h"

#include "classic/platform/uitext.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
std::string Lower(std::string text)
{
    // Folds ASCII letters only, so other bytes must match exactly.
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

ColorRange Range(size_t start, size_t end, uint32_t colour)
{
    ColorRange range;
    range.start = static_cast<int>(start);
    range.end = static_cast<int>(end);
    range.color = colour;
    return range;
}
} // namespace

std::list<ColorRange> ChatLine::Ranges(const std::string &line, const std::string &ownName, uint32_t colour,
                                       uint32_t nameColour)
{
    std::list<ColorRange> ranges;
    size_t found = std::string::npos;
    // A line shorter than the name plus 2 gets a single range in the line's colour.
    if (!ownName.empty() && ownName.size() + 2 <= line.size())
        found = Lower(line).find(Lower(ownName), ownName.size() + 2);
    if (found == std::string::npos) {
        ranges.push_back(Range(0, line.size(), colour));
        return ranges;
    }
    // Example: name "bob" in "[amy] hi bob\n" (13 bytes), searched from 5, is found at 9, giving
    // 0-9 plain, 9-12 in the name colour and 12-13 plain.
    size_t end = found + ownName.size();
    if (found > 0)
        ranges.push_back(Range(0, found, colour));
    ranges.push_back(Range(found, end, nameColour));
    if (end < line.size())
        ranges.push_back(Range(end, line.size(), colour));
    return ranges;
}

bool ChatLine::IsSendKey(const QObject *watched, const QLineEdit *input, const QEvent *event)
{
    if (watched != input || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

std::string ChatLine::TakeInput(QLineEdit *input)
{
    std::string text = ui::Wire(input->text());
    if (!text.empty())
        input->clear();
    return text;
}

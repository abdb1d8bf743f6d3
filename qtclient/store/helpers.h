// Stateless helpers: taking shared and transfer paths apart, turning chat text
// into HTML, and formatting numbers and durations for display.
//
// Path helpers work on byte strings in which both "/" and "\" separate
// components; the display helpers work on Qt strings.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

// The folder part: without one trailing separator, the text before the last
// separator, or the whole (shortened) path when none is left.
std::string FolderPart(const std::string& path);
// The last component: without one trailing separator, the text after the last
// separator, or the whole (shortened) path when none is left.
std::string NamePart(const std::string& path);
// The folder that contains the path, ignoring every trailing "\".
std::string ParentFolder(const std::string& path);
// The non-empty components from the last to the first, joined by "/": a sort
// key that groups files by name and then by the folders above them.
QString LeafFirstPath(const QString& path);
// The text after the last ".", ASCII-lowered; empty when there is no ".".
std::string FileExtensionLower(const std::string& fileName);
// Lowers ASCII capitals in place and hands the storage back.
std::string ToLowerMove(std::string text);
// Every occurrence of search, left to right, replaced; inserted text is not
// searched again. An empty search text leaves the text as it is.
std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);

// "&", "<", ">" as entities, then each pair of spaces as " &nbsp;".
QString EscapeHtml(const QString& text);
// Wraps every http or https address in an anchor to itself.
QString LinkifyUrls(const QString& html);
// Smallest index at or after start of any character of the set; -1 if none.
int IndexOfAny(const QString& text, const QString& characters, int start = 0);
// Largest index at or before start of any character of the set; -1 if none.
int LastIndexOfAny(const QString& text, const QString& characters, int start = -1);
// length characters drawn from the set (which must not be empty).
QString RandomString(const QString& characters, int length);

// Decimal digits grouped by "," in threes; empty for 0 and negative numbers.
QString FormatThousands(qint64 number);
// "1d2h3m4s": days and hours only when they (or a larger unit) are non-zero.
QString FormatDuration(int seconds);
// Whether bit b (1 = lowest, up to 32) of value is set.
bool TestBit(int value, int b);

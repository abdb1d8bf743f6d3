// The program-wide log call and what it writes besides the diagnostics window.
//
// Every component reports through Log(area, level, text[, item]). Nothing is
// written unless the setting show_diagnostics is "yes". Then the line
// "[" + local date-time + "] " + indentation + text goes to the page of the
// area in the diagnostics window (through the registered LogSink). With
// user_level_logging also "yes", the line is appended to the area's log file
// under the data location and, when an item is named, kept as an item_log
// record on that item.
#ifndef MARLPINE_QTCLIENT_STORE_LOG_H
#define MARLPINE_QTCLIENT_STORE_LOG_H

#include <QString>

class Item;

// Level 1 is a main line; levels 2 and 3 detail it and are indented by three
// blanks per level above 1. Safe to call at any time on the GUI thread, also
// before the diagnostics window exists and after it is gone.
void Log(const QString& area, int level, const QString& text);
void Log(const QString& area, int level, const QString& text, const Item& item);

// Where the log pages are shown (the diagnostics window). The sink gets the
// finished line; it decides nothing about settings, files or records.
class LogSink {
public:
    virtual ~LogSink();
    virtual void ShowLogLine(const QString& area, const QString& line) = 0;
};

// Registers the one sink (nullptr clears it). The diagnostics window does this
// in its constructor and clears it in its destructor.
void SetLogSink(LogSink* sink);
LogSink* GetLogSink();

// Folder of the per-area log files: "mrpn-client-logs" in the platform's
// writable application data location. It is never created by the log; the
// user creates it to get files.
QString LogFolderPath();
// The file of one area: LogFolderPath() + "/" + area + ".log"; empty when the
// area cannot be a file name (a separator inside, or "." / "..").
QString LogFilePath(const QString& area);

// Declares the types log (one item per area, named by the area) and
// log_widget (one per page) with their one-to-one relation. The first line of
// an area in a run is the one that creates its log item.
void DeclareLogPageTypes();
// Declares the item_log record types and their attribute relations, and
// resets the record order counter to 0. Run once per store, before records
// can be made (the diagnostics window does it at its initialisation).
void DeclareItemLogTypes();
// Lets items of the named type carry item_log records (many records per item,
// one item per record).
void AllowItemLogs(const QString& typeName);

#endif

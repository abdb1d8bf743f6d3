#include "qtclient/store/log.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

namespace {

LogSink* s_sink = nullptr;
// Areas that have had their first line in this run, while no store holds the
// log types (no diagnostics window was ever made).
QSet<QString> s_startedAreas;
// The next log_order of an item_log record.
qint64 s_logOrder = 0;

QString Now()
{
    return QDateTime::currentDateTime().toString(Qt::TextDate);
}

// An item_log record on item: each attribute set by relating the record to
// the value item of that text; the item itself comes last, so subscribers of
// an item's records find every attribute already in place.
void AddItemLogRecord(const QString& area, int level, const QString& line, const Item& item)
{
    DataStore& store = DataStore::Instance();
    Type* records = store.FindType("item_log");
    if (!records || !item.GetType().HasRelation(*records))
        return;
    const Item record = records->NewItem();
    record.Relate(store.GetType("log_time").CreateItem(Now()));
    record.Relate(store.GetType("log_area").CreateItem(area));
    record.Relate(store.GetType("log_level").CreateItem(level));
    record.Relate(store.GetType("log_text").CreateItem(line));
    record.Relate(store.GetType("log_order").CreateItem(static_cast<long long>(s_logOrder++)));
    record.Relate(item);
}

void AppendToAreaFile(const QString& area, const QString& time, const QString& line, bool firstLine)
{
    const QString path = LogFilePath(area);
    if (path.isEmpty())
        return;
    QFile file(path);
    // Append mode creates the file but never the folder: without the folder
    // there is simply no file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray bytes;
    if (firstLine)
        bytes += QStringLiteral("* Logging started at %1").arg(time).toUtf8() + '\n';
    bytes += line.toUtf8() + '\n';
    file.write(bytes);
}

void WriteLine(const QString& area, int level, const QString& text, const Item* item)
{
    if (!GlobalSettingIs("show_diagnostics", "yes"))
        return;

    QString indented = text;
    while (level > 1) {
        indented.prepend(QStringLiteral("   "));
        --level;
    }
    const QString time = Now();
    const QString line = QLatin1Char('[') + time + QStringLiteral("] ") + indented;

    // The area's first line of the run: its log item is new (the item lives
    // for the run and carries the area's page).
    bool firstLine = false;
    if (Type* areas = DataStore::Instance().FindType("log")) {
        firstLine = !areas->FindItem(area);
        areas->CreateItem(area);
    } else if (!s_startedAreas.contains(area)) {
        s_startedAreas.insert(area);
        firstLine = true;
    }
    if (s_sink)
        s_sink->ShowLogLine(area, line);

    if (!GlobalSettingIs("user_level_logging", "yes"))
        return;
    if (item && !item->IsNull())
        AddItemLogRecord(area, level, line, *item);
    AppendToAreaFile(area, time, line, firstLine);
}

} // namespace

LogSink::~LogSink() = default;

void Log(const QString& area, int level, const QString& text)
{
    WriteLine(area, level, text, nullptr);
}

void Log(const QString& area, int level, const QString& text, const Item& item)
{
    WriteLine(area, level, text, &item);
}

void SetLogSink(LogSink* sink)
{
    s_sink = sink;
}

LogSink* GetLogSink()
{
    return s_sink;
}

QString LogFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mrpn-client-logs");
}

QString LogFilePath(const QString& area)
{
    // The area goes into the name unchanged; one that cannot be a file name
    // here (as on any platform) gets no file.
    if (area.isEmpty() || area == QLatin1String(".") || area == QLatin1String("..") ||
        area.contains(QLatin1Char('/')) || area.contains(QLatin1Char('\0')))
        return QString();
    return LogFolderPath() + QLatin1Char('/') + area + QStringLiteral(".log");
}

void DeclareItemLogTypes()
{
    DataStore& store = DataStore::Instance();
    Type& record = store.CreateType("item_log", TypeKind::Entity, true);
    const char* const attributes[] = {"log_time", "log_area", "log_level", "log_text"};
    for (const char* attribute : attributes)
        record.Relate(store.CreateType(attribute, TypeKind::Value, true), 1, 0);
    // Each order number belongs to one record.
    record.Relate(store.CreateType("log_order", TypeKind::Value, true), 0, 0);
    s_logOrder = 0;
}

void AllowItemLogs(const QString& typeName)
{
    DataStore& store = DataStore::Instance();
    store.GetType(typeName).Relate(store.GetType("item_log"), 0, 1);
}

void DeclareLogPageTypes()
{
    DataStore& store = DataStore::Instance();
    Type& areas = store.CreateType("log", TypeKind::Entity, true);
    areas.Relate(store.CreateType("log_widget", TypeKind::Entity, true), 0, 0);
}

/*
 * Builds the whole DOT text in memory from every type's relations and writes it in one call; false
 * comes only from a file that cannot be opened.
 */
#include "qtclient/store/dumptypegraph.h"

#include "qtclient/store/datastore.h"

#include <QFile>

bool DumpTypeGraph(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QByteArray text = "graph data\n{\n";
    for (Type* type : DataStore::Instance().GetTypes()) {
        for (const auto& relation : type->GetRelations()) {
            // Each undirected relation once; a type's relation with itself never.
            if (type->Name() < relation.first->Name())
                text += "   " + type->Name() + " -- " + relation.first->Name() + '\n';
        }
    }
    text += "}\n";
    file.write(text);
    return true;
}

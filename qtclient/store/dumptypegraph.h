// Writes the declared relations between the store's item types as an
// undirected graph in the DOT language (a developer's view of the schema).
#pragma once

#include <QString>

// One line "   A -- B" per declared relation of two different types, A before
// B in byte order. True when the file could be opened.
bool DumpTypeGraph(const QString& fileName);

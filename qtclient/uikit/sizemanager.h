// SizeManager: remembers across runs the main window's geometry, the pane
// sizes of named splitters and the column widths and order of named trees.
//
// The records live in the item store and are saved with the client data. A
// window hands over a widget under a record name (ManageWindow, ManageTree,
// ManageSplitter): an existing record is applied to it, else one is made
// from its current geometry; from then on every change is written through at
// once and copied to every other live widget of the same record.
//
// Live widgets are linked by their full 64-bit address; a link is removed when
// its widget is destroyed.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include "qtclient/store/item.h"

class QSplitter;
class QTreeView;
class ResizableWindow;

class SizeManager : public QObject {
    Q_OBJECT
public:
    // The smallest window a stored geometry may give (never above the screen).
    static constexpr int kMinimumWindowWidth = 320;
    static constexpr int kMinimumWindowHeight = 240;
    // The lowest y a restored window gets, clear of the desktop's top bar.
    static constexpr int kMinimumWindowY = 20;
    // The least a restored splitter pane gets: a pane collapsed to nothing
    // (dragged shut, or recorded while hidden) would hide what it holds
    // with no sign that it is there.
    static constexpr int kMinimumPaneSize = 100;

    // Publishes the instance, declares the item types and marks the records
    // persistent with the data saver (when one exists).
    explicit SizeManager(QObject* parent = nullptr);
    ~SizeManager() override;

    static SizeManager* Instance();

    void ManageWindow(const QString& name, ResizableWindow* window);
    void ManageTree(const QString& name, QTreeView* tree);
    // Empty default sizes stand for the splitter's current sizes.
    void ManageSplitter(const QString& name, QSplitter* splitter, const QList<int>& defaultSizes = QList<int>());
    // Gives the splitter the sizes on record again (for panes that were
    // hidden when it was handed over, which a splitter does not size);
    // false when there is no record.
    bool RestoreSplitter(const QString& name, QSplitter* splitter);
    // Removes every stored geometry record (the reset takes effect at the
    // next start).
    void ResetSizeSettings();
    void ForgetTree(const QString& name);

    // Where a stored window geometry puts the window on a screen of the given
    // size: on the screen, at least the minimum size (as far as the screen
    // allows), y not above kMinimumWindowY.
    static QRect RestoredWindowGeometry(const QRect& stored, const QSize& screen);
    // Pane sizes as a splitter is given them: none below kMinimumPaneSize.
    static QList<int> UsablePaneSizes(const QList<int>& sizes);

public slots:
    void OnWindowMoved(int i_x, int i_y);
    void OnWindowResized(int i_width, int i_height);
    void OnSplitterMoved(int i_position, int i_index);
    void OnSplitterDestroyed(QObject* ip_object);
    void OnTreeColumnResizedMoved(int i_logicalIndex, int i_oldSize, int i_newSize);
    void onTreeColumnMoved(int i_logicalIndex, int i_oldVisualIndex, int i_newVisualIndex);
    void OnTreeDestroyed(QObject* ip_object);
    void OnWindowDestroyed(QObject* ip_object);

private:
    void DeclareItemTypes();
    Item RecordOf(const char* linkType, const char* recordType, const QObject* object);
    Item TreeColumn(const Item& record, int column, int size);
    Item SplitterPane(const Item& record, int index, int size);
    void RecordTreeColumns(const Item& record, QTreeView* tree);

    bool updating = false;
};

#pragma once

#include <QIcon>
#include <QTreeWidget>

class StateImageDelegate;

// The tree in TTreeCombo's drop-down panel. Every node carries a state index, whose picture
// is drawn before the node's text and serves as its check mark, and an image index, by which
// the combo groups nodes. Both are -1 on a new node; a state index of 0 or -1 shows no picture.
//
// The tree only reports what the mouse and keys did; the combo decides what follows.
class TreeViewCombo : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TreeViewCombo(QWidget *parent = nullptr);

    static int stateIndex(const QTreeWidgetItem *node);
    static void setStateIndex(QTreeWidgetItem *node, int index);
    static int imageIndex(const QTreeWidgetItem *node);
    static void setImageIndex(QTreeWidgetItem *node, int index);
    // 0 for a top-level node.
    static int level(const QTreeWidgetItem *node);
    // Whether every ancestor of the node is expanded, so that it shows in the tree.
    static bool isShown(const QTreeWidgetItem *node);

    // Every node, in display order (parents before children), collapsed branches included.
    QList<QTreeWidgetItem *> allNodes() const;

    // The picture of state index i is stateImages()[i].
    QList<QIcon> stateImages() const { return m_stateImages; }
    void setStateImages(const QList<QIcon> &images);
    QIcon stateImage(int index) const;

    // Where the node's state picture is drawn, in viewport coordinates; empty when it has none.
    QRect stateImageRect(const QTreeWidgetItem *node) const;

    // Check-box pictures for the state indexes 1 to 4: `checkedIndex` (1 or 2) shows a ticked
    // box and the other one an empty box; 3 and 4, the fixed states, show them greyed.
    static QList<QIcon> checkMarkImages(int checkedIndex);

signals:
    // A mouse press on the tree, with the node under the pointer (nullptr for none).
    void nodePressed(QTreeWidgetItem *node, bool onStateImage);
    // Space with a current node; the key goes no further.
    void spacePressed(QTreeWidgetItem *node);
    void escapePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    StateImageDelegate *m_delegate;
    QList<QIcon> m_stateImages;
};

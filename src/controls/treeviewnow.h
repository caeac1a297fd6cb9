#pragma once

#include "BorderColors.h"
#include "TreeChecks.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QTreeWidgetItem;
class TreeViewCombo;

// A control that looks like a drop-down list but drops down a panel with a search box and a
// tree whose state pictures are check marks. Checking and unchecking spread through the tree
// by TTreeCheckRules, and the border and caption take the colours of `filter()` by whether
// some node is unchecked. The owning form fills treeView(), calls refreshTreeWidth() (and
// setLeftPosition() where needed) once it is filled, and reads the nodes' state indexes.
//
// The panel is a child of the control's window, placed under the control when it opens, so
// it shows over the form's other controls; it closes when the form's focus or a mouse press
// goes elsewhere on the form, and on Esc. Colours are 0x00BBGGRR values.
class TTreeCombo : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText)

public:
    explicit TTreeCombo(QWidget *parent = nullptr);
    ~TTreeCombo() override;

    TreeViewCombo *treeView() const { return m_tree; }
    QWidget *treePanel() const { return m_panel; }
    QLineEdit *treeEdit() const { return m_edit; }

    // The text drawn in the control.
    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the search box shows while it holds no search; blank gives "Търсене...".
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);

    quint32 borderColor() const { return m_borderColor; }
    void setBorderColor(quint32 color);
    quint32 captionColor() const { return m_captionColor; }
    void setCaptionColor(quint32 color);
    const TBorderColors &filter() const { return m_filter; }
    void setFilter(const TBorderColors &colors) { m_filter = colors; }
    // Whether some node was unchecked at the last refreshColor() with filter().Filtered.
    bool filterTrue() const { return m_filterTrue; }

    bool checkGroup() const { return m_rules.checkGroup; }
    void setCheckGroup(bool on) { m_rules.checkGroup = on; }
    bool normalIndex() const { return m_rules.normalIndex; }
    void setNormalIndex(bool on);
    bool checkSingleNode() const { return m_rules.checkSingleNode; }
    void setCheckSingleNode(bool on) { m_rules.checkSingleNode = on; }
    bool checkAllFirstNode() const { return m_rules.checkAllFirstNode; }
    void setCheckAllFirstNode(bool on) { m_rules.checkAllFirstNode = on; }
    bool stateIndex3Acive() const { return m_rules.stateIndex3Active; }
    void setStateIndex3Acive(bool on) { m_rules.stateIndex3Active = on; }

    // The pictures of the state indexes; by default check boxes that follow normalIndex().
    QList<QIcon> stateImages() const;
    void setStateImages(const QList<QIcon> &images);

    // The tree level whose node texts set the panel's width.
    int treeWidth() const { return m_treeWidth; }
    void setTreeWidth(int level) { m_treeWidth = level; }
    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int pixels) { m_maxHeight = pixels; }
    int minHeight() const { return m_minHeight; }
    void setMinHeight(int pixels) { m_minHeight = pixels; }
    // A positive value makes the panel that high plus the search box.
    int treeViewHeight() const { return m_treeViewHeight; }
    void setTreeViewHeight(int pixels);
    quint32 colortreeView() const { return m_colortreeView; }
    void setColortreeView(quint32 color);
    quint32 colorBakground() const { return m_colorBakground; }
    void setColorBakground(quint32 color);

    bool isDroppedDown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void refreshColor();
    void refreshTreeWidth();
    void reCalcHeightTreeView();
    void setLeftPosition();
    // Opens the panel under the control, or moves it there when it is open.
    void dropDown();
    void closeUp();

signals:
    // After every mouse press on a node of the tree, once checks and colours are done.
    void itemClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void adoptPanel();
    void placePanel();
    bool isOwnWidget(const QWidget *widget) const;
    void focusChanged(QWidget *old, QWidget *now);
    void closeOnPressElsewhere(const QWidget *pressed, const QPoint &globalPos);
    void nodePressed(QTreeWidgetItem *node, bool onStateImage);
    void spacePressed(QTreeWidgetItem *node);
    void searchEntered();
    void searchLeft();
    void resetSearch();
    void setSearchColor(Qt::GlobalColor color);
    QString placeholder() const;
    bool searchFromBox();

    QPointer<QWidget> m_panel;
    QObject *m_pressWatcher; // sees the application's mouse presses while the panel is open
    QLineEdit *m_edit;
    TreeViewCombo *m_tree;
    bool m_customStateImages = false;

    QString m_text;
    QString m_filterText;
    bool m_searchHasText = false; // the search box holds the user's text, not the placeholder
    quint32 m_borderColor = VclColor::Black;
    quint32 m_captionColor = VclColor::Black;
    TBorderColors m_filter;
    bool m_filterTrue = false;
    TTreeCheckRules m_rules;
    int m_treeWidth = 0;
    int m_maxHeight = 400;
    int m_minHeight = 100;
    int m_treeViewHeight = 0;
    quint32 m_colortreeView = VclColor::White;
    quint32 m_colorBakground = VclColor::Red;
};

#include "treeviewnow.h"

#include "TreeViewCombo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
constexpr int SearchBoxHeight = 18;
constexpr int WidestPanel = 250;
constexpr int CaptionPointSize = 10;

void setBackground(QWidget &widget, QPalette::ColorRole role, quint32 color)
{
    QPalette pal = widget.palette();
    pal.setColor(role, VclColor::toQColor(color));
    widget.setPalette(pal);
}

// Reports every mouse press in the application, with the widget it goes to and where it is.
class PressWatcher : public QObject
{
public:
    using Report = std::function<void(const QWidget *, const QPoint &)>;

    PressWatcher(Report report, QObject *parent)
        : QObject(parent)
        , m_report(std::move(report))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            const auto *press = static_cast<QMouseEvent *>(event);
            m_report(static_cast<QWidget *>(watched), press->globalPosition().toPoint());
        }
        return false;
    }

private:
    Report m_report;
};
} // namespace

TTreeCombo::TTreeCombo(QWidget *parent)
    : QWidget(parent)
    , m_pressWatcher(new PressWatcher(
          [this](const QWidget *pressed, const QPoint &at) { closeOnPressElsewhere(pressed, at); },
          this))
{
    setFocusPolicy(Qt::StrongFocus);

    // The panel: hidden, red, 70 by 100 pixels; the red shows as a one-pixel frame around
    // the search box and the tree.
    m_panel = new QWidget(window() == this ? this : window());
    m_panel->hide();
    m_panel->setAutoFillBackground(true);
    m_panel->resize(70, 100);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);

    m_edit = new QLineEdit(m_panel);
    m_edit->setFrame(false);
    m_edit->setFixedHeight(SearchBoxHeight);
    QFont searchFont = m_edit->font();
    searchFont.setPointSize(10);
    m_edit->setFont(searchFont);
    m_edit->setText(placeholder());
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);

    m_tree = new TreeViewCombo(m_panel);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setStateImages(TreeViewCombo::checkMarkImages(m_rules.checked()));
    // The tree shows its selection also while the search box has the focus.
    QPalette treePalette = m_tree->palette();
    treePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         treePalette.color(QPalette::Active, QPalette::Highlight));
    treePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         treePalette.color(QPalette::Active, QPalette::HighlightedText));
    m_tree->setPalette(treePalette);
    layout->addWidget(m_tree);

    setColorBakground(m_colorBakground);
    setColortreeView(m_colortreeView);

    connect(m_tree, &QTreeWidget::itemExpanded, this, &TTreeCombo::reCalcHeightTreeView);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &TTreeCombo::reCalcHeightTreeView);
    connect(m_tree, &TreeViewCombo::nodePressed, this, &TTreeCombo::nodePressed);
    connect(m_tree, &TreeViewCombo::spacePressed, this, &TTreeCombo::spacePressed);
    connect(m_tree, &TreeViewCombo::escapePressed, this, &TTreeCombo::closeUp);
    connect(qApp, &QApplication::focusChanged, this, &TTreeCombo::focusChanged);

    refreshColor();
}

TTreeCombo::~TTreeCombo()
{
    // The panel lives in the window, not in the control; it goes with the control all the same,
    // and nothing in it calls back into the control while it goes.
    disconnect(qApp, nullptr, this, nullptr);
    if (m_panel) {
        m_edit->removeEventFilter(this);
        delete m_panel;
    }
}

void TTreeCombo::setText(const QString &text)
{
    m_text = text;
    update();
}

void TTreeCombo::setFilterText(const QString &text)
{
    m_filterText = text;
    if (!m_searchHasText)
        m_edit->setText(placeholder());
}

QString TTreeCombo::placeholder() const
{
    return m_filterText.trimmed().isEmpty() ? u"Търсене..."_s : m_filterText;
}

void TTreeCombo::setBorderColor(quint32 color)
{
    m_borderColor = color;
    update();
}

void TTreeCombo::setCaptionColor(quint32 color)
{
    m_captionColor = color;
    update();
}

void TTreeCombo::setNormalIndex(bool on)
{
    m_rules.normalIndex = on;
    if (!m_customStateImages)
        m_tree->setStateImages(TreeViewCombo::checkMarkImages(m_rules.checked()));
}

QList<QIcon> TTreeCombo::stateImages() const
{
    return m_tree->stateImages();
}

void TTreeCombo::setStateImages(const QList<QIcon> &images)
{
    m_customStateImages = true;
    m_tree->setStateImages(images);
}

void TTreeCombo::setTreeViewHeight(int pixels)
{
    m_treeViewHeight = pixels;
    if (pixels > 0)
        m_panel->resize(m_panel->width(), pixels + m_edit->height());
}

void TTreeCombo::setColortreeView(quint32 color)
{
    m_colortreeView = color;
    setBackground(*m_tree, QPalette::Base, color);
}

void TTreeCombo::setColorBakground(quint32 color)
{
    m_colorBakground = color;
    setBackground(*m_panel, QPalette::Window, color);
}

bool TTreeCombo::isDroppedDown() const
{
    return m_panel->isVisible();
}

QSize TTreeCombo::sizeHint() const
{
    return QSize(145, 22);
}

QSize TTreeCombo::minimumSizeHint() const
{
    return QSize(40, 22);
}

// ---- colours and sizes -------------------------------------------------------------------

void TTreeCombo::refreshColor()
{
    if (!m_filter.Filtered)
        return;
    m_borderColor = m_filter.ColorNotFiltered;
    m_filterTrue = false;
    if (m_filter.colorCaption)
        m_captionColor = m_filter.ColorCaptionNotFilter;
    for (const QTreeWidgetItem *node : m_tree->allNodes()) {
        if (TreeViewCombo::stateIndex(node) == m_rules.unchecked()) {
            m_borderColor = m_filter.ColorFiltered;
            m_filterTrue = true;
            if (m_filter.colorCaption)
                m_captionColor = m_filter.ColorCaptionFilter;
            break;
        }
    }
    update();
}

void TTreeCombo::refreshTreeWidth()
{
    const QFontMetrics metrics(m_tree->font());
    int textWidth = 0;
    for (const QTreeWidgetItem *node : m_tree->allNodes()) {
        if (TreeViewCombo::level(node) == m_treeWidth)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(node->text(0)));
    }
    const int wanted = textWidth + m_tree->indentation() * (m_treeWidth + 2) + 20;
    // Read as the sizing rule states it: a panel wider than both the limit and the control is
    // cut to the limit, even when that leaves it narrower than a control wider than the limit.
    // Texts the panel cuts short show whole as tooltips (TreeViewCombo).
    int panelWidth = std::max(wanted, width());
    if (panelWidth > WidestPanel && panelWidth > width())
        panelWidth = WidestPanel;
    m_panel->resize(panelWidth, m_panel->height());
    reCalcHeightTreeView();
}

void TTreeCombo::reCalcHeightTreeView()
{
    // Measured from the bottoms of the shown nodes; the first one's bottom is counted once
    // more, and when the tree is scrolled (that bottom above the top) it is added again.
    int height = 0;
    int first = 0;
    bool scrolled = false;
    bool isFirst = true;
    for (QTreeWidgetItem *node : m_tree->allNodes()) {
        if (!TreeViewCombo::isShown(node))
            continue;
        const QRect shown = m_tree->visualItemRect(node);
        const int bottom = shown.y() + shown.height();
        if (isFirst) {
            first = std::abs(bottom);
            scrolled = bottom < 0;
            isFirst = false;
        }
        if (bottom + first > m_maxHeight) {
            height -= 20;
            break;
        }
        height = bottom + first + 20;
    }
    if (height < m_minHeight)
        height = m_minHeight;
    if (scrolled)
        height += first;
    m_panel->resize(m_panel->width(), height + m_edit->height());
}

void TTreeCombo::setLeftPosition()
{
    m_panel->move(mapTo(m_panel->parentWidget(), QPoint(0, 0)).x(), m_panel->y());
}

// ---- opening and closing -------------------------------------------------------------------

void TTreeCombo::adoptPanel()
{
    QWidget *owner = window() == this ? this : window();
    if (m_panel->parentWidget() != owner)
        m_panel->setParent(owner); // leaves it hidden
}

void TTreeCombo::placePanel()
{
    adoptPanel();
    m_panel->move(mapTo(m_panel->parentWidget(), QPoint(0, height())));
}

void TTreeCombo::dropDown()
{
    placePanel();
    if (!m_panel->isVisible())
        resetSearch();
    m_panel->raise();
    m_panel->show();
    qApp->installEventFilter(m_pressWatcher);
}

void TTreeCombo::closeUp()
{
    qApp->removeEventFilter(m_pressWatcher);
    // The focus comes back from the panel, rather than moving on to the form's next control.
    if (m_panel->isAncestorOf(QApplication::focusWidget()))
        setFocus();
    m_panel->hide();
    resetSearch();
}

bool TTreeCombo::isOwnWidget(const QWidget *widget) const
{
    return widget == this || widget == m_panel || m_panel->isAncestorOf(widget);
}

void TTreeCombo::focusChanged(QWidget *, QWidget *now)
{
    // Only a focus change on the control's own form counts; another window taking the focus
    // leaves the form's focus where it was.
    if (isDroppedDown() && now && now->window() == m_panel->window() && !isOwnWidget(now))
        closeUp();
}

void TTreeCombo::closeOnPressElsewhere(const QWidget *pressed, const QPoint &globalPos)
{
    // A press that a widget passes on to its parents comes by again; where it happened decides.
    if (pressed->window() != m_panel->window())
        return;
    const bool onPanel = m_panel->rect().contains(m_panel->mapFromGlobal(globalPos));
    const bool onControl = rect().contains(mapFromGlobal(globalPos));
    if (!onPanel && !onControl)
        closeUp();
}

bool TTreeCombo::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        adoptPanel();
    return QWidget::event(event);
}

void TTreeCombo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (isDroppedDown())
        closeUp();
    else
        dropDown();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TTreeCombo::keyPressEvent(QKeyEvent *event)
{
    // Esc closes an open panel; on a closed one it goes on to the form, which may close.
    if (event->key() == Qt::Key_Escape && isDroppedDown()) {
        closeUp();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TTreeCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        searchEntered();
        break;
    case QEvent::FocusOut:
        searchLeft();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return searchFromBox();
        break;
    }
    default:
        break;
    }
    return false;
}

// ---- the tree ----------------------------------------------------------------------------

void TTreeCombo::nodePressed(QTreeWidgetItem *node, bool onStateImage)
{
    if (node && onStateImage)
        TreeChecks::clickStateImage(*m_tree, node, m_rules);
    refreshColor();
    if (node)
        emit itemClick();
}

void TTreeCombo::spacePressed(QTreeWidgetItem *node)
{
    TreeChecks::pressSpace(*m_tree, node, m_rules);
    refreshColor();
}

// ---- the search box ------------------------------------------------------------------------

void TTreeCombo::setSearchColor(Qt::GlobalColor color)
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, color);
    m_edit->setPalette(pal);
}

void TTreeCombo::searchEntered()
{
    if (m_searchHasText) {
        m_edit->end(false);
        return;
    }
    m_edit->clear();
    setSearchColor(Qt::red);
    m_searchHasText = true;
}

void TTreeCombo::searchLeft()
{
    if (!m_edit->text().trimmed().isEmpty()) {
        m_searchHasText = true;
        setSearchColor(Qt::red);
        return;
    }
    m_searchHasText = false;
    m_edit->setText(placeholder());
    setSearchColor(Qt::black);
}

void TTreeCombo::resetSearch()
{
    m_edit->clear();
    searchLeft();
}

bool TTreeCombo::searchFromBox()
{
    const QString wanted = m_edit->text();
    if (!m_searchHasText || wanted.trimmed().isEmpty())
        return true;
    const QList<QTreeWidgetItem *> nodes = m_tree->allNodes();
    if (nodes.isEmpty())
        return true;
    // From the node after the selected one to the end, then from the first node round to the
    // selected one itself.
    const QLocale locale;
    const QString upper = locale.toUpper(wanted);
    QTreeWidgetItem *current = m_tree->currentItem();
    const qsizetype start = current ? nodes.indexOf(current) : 0;
    for (qsizetype step = 1; step <= nodes.size(); ++step) {
        QTreeWidgetItem *node = nodes[(start + step) % nodes.size()];
        if (locale.toUpper(node->text(0)).contains(upper)) {
            m_tree->setCurrentItem(node);
            break;
        }
    }
    return false;
}

// ---- painting ------------------------------------------------------------------------------

void TTreeCombo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor own = palette().color(QPalette::Base);
    painter.fillRect(rect(), own);

    painter.setPen(VclColor::toQColor(m_borderColor));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, h - 3, w, h - 3);
    painter.drawLine(0, 0, 0, h - 3);
    painter.drawLine(w - 3, 0, w - 3, h - 3);

    // The drop button, flat and monochrome, over the right end.
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QRect button = rect().adjusted(0, 1, -1, -1);
    button.setLeft(button.right() - thumb - 1);

    QFont caption = font();
    caption.setPointSize(CaptionPointSize);
    painter.setFont(caption);
    painter.setPen(VclColor::toQColor(m_captionColor));
    painter.drawText(QRect(5, 2, button.left() - 5, h - 2), Qt::AlignLeft | Qt::AlignTop, m_text);

    painter.fillRect(button, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    const QPoint c = button.center();
    const QPoint arrow[] = {{c.x() - 3, c.y() - 1}, {c.x() + 3, c.y() - 1}, {c.x(), c.y() + 2}};
    painter.setBrush(palette().color(QPalette::WindowText));
    painter.drawPolygon(arrow, 3);
}

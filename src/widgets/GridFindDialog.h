#pragma once

#include <QDialog>

struct TGridFindOptions;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGridEh;

// The grid's find dialog: a text, the column to look in (or all), case, whole-cell matching
// and direction. "Find Next" moves the grid's current cell to the next match and leaves the
// dialog open for the one after; it says so when there is none. The dialog is modeless and
// belongs to its grid.
class TGridFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TGridFindDialog(TDBGridEh *grid);

    TGridFindOptions options() const;

public slots:
    // True when a match was found.
    bool findNext();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listColumns();

    TDBGridEh *m_grid;
    QLineEdit *m_text;
    QComboBox *m_column;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeCell;
    QRadioButton *m_down;
    QRadioButton *m_up;
    QLabel *m_status;
    QPushButton *m_findNext;
};

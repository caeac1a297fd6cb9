#pragma once

#include "VSForms.h"

#include <memory>

struct TGridFindOptions;
class TDBGridEh;
namespace Ui {
class TGridFindDialog;
}

// The find dialog of the editing forms' grid: a text, the column to look in (or all), case,
// whole-cell matching and direction. "Търси следващ" moves the grid's current cell to the next
// match and leaves the dialog open for the one after; it says so when there is none. The
// dialog is modeless, belongs to its grid, and is a base form: its texts are translated from
// the language folder of the form that owns the grid.
class TGridFindDialog : public TVSForm
{
    Q_OBJECT

public:
    TGridFindDialog(TDBGridEh *grid, const QString &translationPath);
    ~TGridFindDialog() override;

    TGridFindOptions options() const;

public slots:
    // True when a match was found.
    bool findNext();

protected:
    void PrepareTranslation() override;
    void showEvent(QShowEvent *event) override;

private:
    void listColumns();

    std::unique_ptr<Ui::TGridFindDialog> ui;
    TDBGridEh *m_grid;
    QString m_translationPath;
};

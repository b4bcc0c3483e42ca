#pragma once

#include "models/RecordFilter.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TRecordView;
class TzeSession;

struct TViewLayout;

// The columns a grid shows, in screen order (what the search text is looked
// for in).
std::vector<int> ShownColumns(const TViewLayout& layout);

// The find and filter bar above a grid: a search text, the employee (chosen
// or typed as a number, a name or a unique part of one), the
// days from and to, the project and (where the grid colours faulty rows)
// "nur fehlerhafte". Every change filters the view at once; nothing of it
// is stored. Escape in the search text clears the whole filter; Ctrl+F on
// the page that holds the bar (its parent) goes to the search text.
//
// A date that is not a date marks its field red and filters nothing. Fields
// for criteria the grid has no column for are left out. The controls are
// named after the view (objectName) and its accessible name (spoken name),
// so several bars in one window stay apart.
class TFilterBar final : public QWidget
{
    Q_OBJECT
public:
    TFilterBar(TRecordView& view, const TFilterColumns& columns, const TzeSession& session,
               QWidget* page);

    QLineEdit* TextField() const { return FText; }
    QComboBox* EmployeeField() const { return FEmployee; }
    QLineEdit* FromField() const { return FFrom; }
    QLineEdit* ToField() const { return FTo; }
    QLineEdit* ProjectField() const { return FProject; }
    // None where the grid does not colour faulty rows.
    QCheckBox* FaultyOnlyField() const { return FFaultyOnly; }

    // A date field's text as a day ("7.12.2026", "07.12.26"); a null date
    // for an empty field. False for a text that is no date.
    static bool ReadDate(const QString& text, QDate& date);

public slots:
    void FocusFind();
    void Clear();
    // The employees again from the master data, sorted by name; the chosen
    // one stays chosen.
    void RefreshEmployees();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    // A typed employee (ResolveEmployee): the entry it names becomes the
    // chosen one; a text that names none or several marks the field, its
    // tooltip says why, and the filter stays.
    void EmployeeTyped();
    QDate DateOf(QLineEdit* field);

    TRecordView& FView;
    const TzeSession& FSession;
    QLineEdit* FText = nullptr;
    QComboBox* FEmployee = nullptr;
    QLineEdit* FFrom = nullptr;
    QLineEdit* FTo = nullptr;
    QLineEdit* FProject = nullptr;
    QCheckBox* FFaultyOnly = nullptr;
    bool FClearing = false;
};

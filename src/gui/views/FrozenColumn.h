#pragma once

#include <QTableView>

class TRecordView;

// Keeps one column of a grid in sight while the grid is scrolled to the
// right: a narrow view over the same rows, selection and delegate, laid over
// the grid's left edge, shown only while the column's own cells are
// scrolled (partly) out. It takes no focus and opens no editor; clicks
// select rows as in the grid, and a check box there is the grid's.
class TFrozenColumn final : public QTableView
{
    Q_OBJECT
public:
    TFrozenColumn(TRecordView& view, int column);

    int Column() const { return FColumn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();

    TRecordView& FView;
    int FColumn;
};

#pragma once

#include <QWidget>

#include <string>

class IBusyGuard;
class IUserDialogs;
class QAction;
class QCheckBox;
class QMenu;
class TFilterBar;
class TRecordView;
class TScanTableModel;
class TzeSession;

// The page "Scans" (TabSheet1): the view options, the scans in ScanTree and
// its context menu ScanTreeMenu (delete the marked scans, delete old ones,
// sort the list again).
class TScanPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* DeleteScansQuestion =
        "Möchten Sie wirklich alle markierten Scans löschen?\rHinweis: Diese Funktion löscht "
        "die Scans nur aus der Liste und\rnicht aus den angeschlossenen Scannern.";
    // The question with the number of scans it is about.
    static std::string DeleteScansText(int count);

    TScanPage(TzeSession& session, IUserDialogs& ui, IBusyGuard& busy, QWidget* parent = nullptr);

    TRecordView* View() const { return FView; }
    QCheckBox* ValidScansOnly() const { return FValidScansOnly; }
    QMenu* Menu() const { return FMenu; }
    TFilterBar* FilterBar() const { return FFilterBar; }
    QAction* DeleteMarkedAction() const { return FDeleteMarked; }
    QAction* DeleteOldAction() const { return FDeleteOld; }
    QAction* ResortAction() const { return FResort; }

    // The view again from the list, filtered by "Nur gültige Scans zeigen"
    // (the window fills its pages once their layout is restored).
    void Fill();
    // Nothing on the page changes the list any more (the read-only mode).
    void SetReadOnly();

    // The menu's commands.
    void DeleteMarked();
    // The rows of the view: scans the filter hides stay.
    void DeleteOld();
    void Resort();

public slots:
    // The search text of the filter bar gets the focus (Ctrl+F).
    void FocusFind();

signals:
    // A command of the page changed the list: what it did, for the status
    // bar ("3 Buchungen gelöscht").
    void CommandDone(const QString& result);

private:
    void BuildMenu();

    TzeSession& FSession;
    IUserDialogs& FUi;
    IBusyGuard& FBusy;
    TScanTableModel* FModel;
    QCheckBox* FValidScansOnly;
    TRecordView* FView;
    TFilterBar* FFilterBar;
    QMenu* FMenu = nullptr;
    QAction* FDeleteMarked = nullptr;
    QAction* FDeleteOld = nullptr;
    QAction* FResort = nullptr;
};

/*
 * Tests TAbsenceGridModel, a month grid with one row per employee and one column per day, over a
 * session on a temporary installation with two employees, Bavarian holidays and a half company day
 * on 24 December. It checks day kinds in cells and headers, writing selected cells as absence
 * ranges, replacing and deleting them, restoring a saved set, and refusing changes with one
 * message and no write. The refused cases are a range that would be cut, a date the model turns
 * down, and an absence file it cannot read. Saved reads the file back through LoadAccountData, so
 * checks see what was written rather than the model's memory.
 */
#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/AccountData.h"
#include "models/AbsenceGridModel.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

TDateTime Dec(int day)
{
    return EncodeDate(2026, 12, day);
}

// December 2026 in Bavaria for Anna (1) and bernd (2); Christmas Eve a half
// company day.
class AbsenceGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TErpFixture erp;
        erp.Personal = {{"1", "Anna", false}, {"2", "bernd", false}};
        WriteErpInstallation(Dir.Path(), erp);
        Session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
        // Settings are changed after StartUp but before the model is built, so the model works
        // with Bavaria and the half day.
        Session->StartUp({});
        Session->Settings().Bundesland = "BY";
        Session->Settings().Betriebstage = {{"24.12.", "halb"}};
        Model = std::make_unique<TAbsenceGridModel>(*Session);
        // Parented to the model, the tester is deleted with it and watches every change for the
        // whole test.
        new QAbstractItemModelTester(
            Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, Model.get());
        Model->SetMonth(2026, 12);
    }

    // Days count from 1, columns from 0: day 24 is column 23.
    QModelIndex Cell(int row, int day) const { return Model->index(row, day - 1); }
    std::string Text(int row, int day) const
    {
        return Cell(row, day).data().toString().toStdString();
    }
    std::vector<TAbsence> Saved() const { return LoadAccountData(Dir.Path()).Absences; }
    std::filesystem::path File() const { return Dir / AccountFileName(TAccountFile::Absences); }

    TTempDir Dir;
    TRecordingDialogs Ui;
    // A fixed date in the middle of the tested month.
    TFixedClock Clock{EncodeDate(2026, 12, 15)};
    std::unique_ptr<TzeSession> Session;
    std::unique_ptr<TAbsenceGridModel> Model;
};

TEST_F(AbsenceGridTest, MonthGridShadesWeekendsAndHolidays)
{
    ASSERT_EQ(Model->rowCount(), 2);
    ASSERT_EQ(Model->columnCount(), 31);
    EXPECT_EQ(Model->headerData(0, Qt::Vertical).toString().toStdString(), "Anna");
    EXPECT_EQ(Model->EmployeeOfRow(1), 2);
    // The horizontal header shows the day number and the weekday abbreviation on two lines; 1
    // December 2026 is a Tuesday.
    EXPECT_EQ(Model->headerData(0, Qt::Horizontal).toString().toStdString(), "1\nDi");
    struct
    {
        int Day;
        int Kind;
    } const cases[] = {
        {1, TAbsenceGridModel::dkWorkday},      {5, TAbsenceGridModel::dkWeekend},
        {6, TAbsenceGridModel::dkWeekend},      {8, TAbsenceGridModel::dkWorkday},
        {24, TAbsenceGridModel::dkHalfHoliday}, {25, TAbsenceGridModel::dkHoliday},
        {26, TAbsenceGridModel::dkHoliday}, // Saturday and holiday: the holiday shows
        {31, TAbsenceGridModel::dkWorkday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Day);
        EXPECT_EQ(Cell(0, c.Day).data(TAbsenceGridModel::DayKindRole).toInt(), c.Kind);
        EXPECT_EQ(
            Model->headerData(c.Day - 1, Qt::Horizontal, TAbsenceGridModel::DayKindRole).toInt(),
            c.Kind);
    }
    // February 2027 has 28 columns, since 2027 is no leap year.
    Model->SetMonth(2027, 2);
    EXPECT_EQ(Model->columnCount(), 28);
}

TEST_F(AbsenceGridTest, SelectedDaysAreWrittenReplacedAndRemoved)
{
    // Anna 1-3 and 7, bernd 2: one range per row's run of days.
    const QModelIndexList leave = {Cell(0, 3), Cell(0, 1), Cell(0, 2), Cell(0, 7), Cell(1, 2)};
    ASSERT_TRUE(Model->ChangeCells(leave, TAbsenceKind::Urlaub, false));
    const std::vector<TAbsence> written = {{1, Dec(1), Dec(3), TAbsenceKind::Urlaub, false},
                                           {1, Dec(7), Dec(7), TAbsenceKind::Urlaub, false},
                                           {2, Dec(2), Dec(2), TAbsenceKind::Urlaub, false}};
    EXPECT_EQ(Saved(), written);
    EXPECT_EQ(Text(0, 2), "U");
    EXPECT_EQ(Text(0, 4), "");
    EXPECT_EQ(Text(1, 2), "U");

    // A half sick day typed over bernd's leave replaces it.
    ASSERT_TRUE(Model->ChangeCells({Cell(1, 2)}, TAbsenceKind::Krank, true));
    EXPECT_EQ(Text(1, 2), "K½");
    EXPECT_EQ(Model->AbsencesOf({2}),
              (std::vector<TAbsence>{{2, Dec(2), Dec(2), TAbsenceKind::Krank, true}}));

    // Deleting one day of a three-day leave would cut it: refused with the
    // tool's message, the file untouched.
    const std::string before = ReadFileBytes(File());
    Ui.Messages.clear();
    // nullopt asks for deletion.
    EXPECT_FALSE(Model->ChangeCells({Cell(0, 2)}, std::nullopt, false));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    // The message names the whole range that would be cut.
    EXPECT_NE(Ui.Messages[0].Text.find("01.12.2026 bis 03.12.2026"), std::string::npos)
        << Ui.Messages[0].Text;
    EXPECT_EQ(ReadFileBytes(File()), before);
    EXPECT_EQ(Text(0, 2), "U");

    // Deleting the whole leave removes it; the undo puts it back.
    const std::vector<TAbsence> anna = Model->AbsencesOf({1});
    // Selecting all three days removes the range, leaving Anna only the 7 December leave.
    ASSERT_TRUE(Model->ChangeCells({Cell(0, 1), Cell(0, 2), Cell(0, 3)}, std::nullopt, false));
    EXPECT_EQ(Text(0, 1), "");
    EXPECT_EQ(Model->AbsencesOf({1}).size(), 1u);
    ASSERT_TRUE(Model->RestoreAbsences({1}, anna));
    EXPECT_EQ(LoadAccountData(Dir.Path()).Absences.size(), 3u);
    // Restoring writes the same bytes as before the deletion.
    EXPECT_EQ(ReadFileBytes(File()), before);

    // Deleting empty days changes nothing and says nothing.
    Ui.Messages.clear();
    // False without a message: there was nothing to delete.
    EXPECT_FALSE(Model->ChangeCells({Cell(1, 20)}, std::nullopt, false));
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(AbsenceGridTest, RefusedChangesShowWhyAndWriteNothing)
{
    // A month whose days the model refuses to write; no absence file is created.
    Model->SetMonth(2100, 1);
    Ui.Messages.clear();
    EXPECT_FALSE(Model->ChangeCells({Cell(0, 1)}, TAbsenceKind::Urlaub, false));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_NE(Ui.Messages[0].Text.find("01.01.2100"), std::string::npos) << Ui.Messages[0].Text;
    EXPECT_FALSE(std::filesystem::exists(File()));

    // A file that cannot be read is shown, never written over.
    const std::string damaged = "Pers.-Nr.;Von;Bis;Art;Umfang\nkaputt\n";
    WriteFileBytes(File(), damaged);
    Ui.Messages.clear();
    // Loading the month reads the damaged file and reports it once.
    Model->SetMonth(2026, 12);
    EXPECT_EQ(Ui.Messages.size(), 1u);
    // The change is refused with a second message, and the file keeps its damaged bytes.
    EXPECT_FALSE(Model->ChangeCells({Cell(0, 1)}, TAbsenceKind::Urlaub, false));
    EXPECT_EQ(Ui.Messages.size(), 2u);
    EXPECT_EQ(ReadFileBytes(File()), damaged);
    EXPECT_EQ(Text(0, 1), "");
}

} // namespace

/*
 * Drives the holder of the ERP document list through its load paths. StartLoad leaves the reading
 * to a loader, and the list reaches the holder later through the event loop, which
 * ProcessEventsUntil pumps. LoadNow reads on the caller's thread and returns a message instead.
 * Each test builds an ERP folder with TErpDir from a TErpFixture and watches DocumentsArrived,
 * LoadFinished, Docs and RunningLoaders to check the order of the hand-over, that a later load
 * replaces an earlier one, and that Shutdown leaves no loader running.
 */
#include "erp/VordaLoader.h"
#include "ErpTestSupport.h"
#include "booking/MasterData.h"
#include "erp/VordaData.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Builds a fixture with one document per name, each with subject "Betreff " plus the name and
// customer "Kunde"; the tests pass a large generated count to keep a loader busy long enough to be
// stopped or overtaken.
TErpFixture Documents(std::vector<std::string> names, int generated = 0)
{
    TErpFixture fx;
    for (auto& name : names)
        fx.Documents.push_back({name, "", "Betreff " + name, "Kunde", false});
    fx.GeneratedDocuments = generated;
    return fx;
}

// Waits on the number of running loaders rather than on DocumentsLoaded, so a loop using it also
// waits out a superseded loader.
bool Finished(const TVordaDocsHolder& holder)
{
    return holder.RunningLoaders() == 0;
}

} // namespace

TEST(VordaDocsHolder, ALoadHandsItsListOverAndThenFinishes)
{
    TErpDir dir(Documents({"PO01234", "UO00815"}));
    TVordaDocsHolder holder;
    int arrived = 0, finished = 0;
    bool listAtFinish = false;
    QObject::connect(&holder, &TVordaDocsHolder::DocumentsArrived, [&] { ++arrived; });
    QObject::connect(&holder, &TVordaDocsHolder::LoadFinished, [&] {
        ++finished;
        // Recorded inside the LoadFinished handler, so it shows whether Docs was already set at
        // the moment that signal fired.
        listAtFinish = holder.Docs() != nullptr;
    });

    EXPECT_FALSE(holder.DocumentsLoaded());
    holder.StartLoad(dir.Text(), "nnnn/jj", dir.Base());
    // Still false right after StartLoad: the result is expected only once the event loop delivers
    // it.
    EXPECT_FALSE(holder.DocumentsLoaded());
    EXPECT_NE(holder.Loader(), nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return holder.DocumentsLoaded(); }));

    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(listAtFinish); // the hand-over comes before the notice
    EXPECT_EQ(holder.Loader(), nullptr);
    ASSERT_NE(holder.Docs(), nullptr);
    EXPECT_EQ(holder.Docs()->Count(), 2);
    // Looked up in lower case, so the list is expected to match names regardless of case.
    EXPECT_NE(holder.Docs()->FindByName("po01234"), nullptr);
}

TEST(VordaDocsHolder, ALoaderStoppedMidwayHandsNothingOver)
{
    TErpDir dir(Documents({}, 150000));
    TVordaDocsHolder holder;
    int arrived = 0;
    QObject::connect(&holder, &TVordaDocsHolder::DocumentsArrived, [&] { ++arrived; });
    holder.StartLoad(dir.Text(), "nnnn/jj", dir.Base());
    // Shutdown straight after StartLoad catches the loader while it is still reading the 150000
    // generated documents.
    holder.Shutdown();

    EXPECT_EQ(holder.RunningLoaders(), 0);
    EXPECT_EQ(holder.Docs(), nullptr);
    // Any hand-over already queued would be delivered here, and none may arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, 0);
}

TEST(VordaDocsHolder, TheLaterOfTwoLoadsStays)
{
    TErpDir small(Documents({"PO00001"}));
    TErpDir big(Documents({"PO00001"}, 60000));
    TErpDir late(Documents({"PO00002", "PO00003"}));
    struct TCase
    {
        const char* what;
        const TErpDir* early;
        bool earlyDoneFirst;
    };
    // The earlier load has read everything and its hand-over waits in the
    // queue when the later one starts; or it is still reading and is asked
    // to stop.
    const TCase cases[] = {{"hand-over pending", &small, true}, {"still reading", &big, false}};
    for (const auto& c : cases) {
        TVordaDocsHolder holder;
        int arrived = 0;
        QObject::connect(&holder, &TVordaDocsHolder::DocumentsArrived, [&] { ++arrived; });

        holder.StartLoad(c.early->Text(), "nnnn/jj", c.early->Base());
        if (c.earlyDoneFirst) {
            // Joins the early loader for up to 20 s without processing events, so its finished
            // result stays queued and undelivered when the second load starts.
            ASSERT_TRUE(holder.Loader()->wait(20000)) << c.what;
        }
        holder.StartLoad(late.Text(), "nnnn/jj", late.Base());
        EXPECT_EQ(holder.Loader()->Path(), late.Text());
        ASSERT_TRUE(ProcessEventsUntil([&] { return Finished(holder); })) << c.what;

        EXPECT_TRUE(holder.DocumentsLoaded()) << c.what;
        EXPECT_EQ(arrived, 1) << c.what;
        ASSERT_NE(holder.Docs(), nullptr) << c.what;
        EXPECT_EQ(holder.Docs()->Count(), 2) << c.what;
        // In both cases only the later folder's two documents remain, and DocumentsArrived fired
        // once.
        EXPECT_EQ(holder.Docs()->FindByName("PO00001"), nullptr) << c.what;
    }
}

TEST(VordaDocsHolder, ALoadWithoutTableKeepsTheListHandedOverBefore)
{
    TErpDir first(Documents({"PO00001"}));
    TErpFixture none;
    none.WriteDocuments = false;
    TErpDir second(none);
    TVordaDocsHolder holder;

    holder.StartLoad(first.Text(), "nnnn/jj", first.Base());
    ASSERT_TRUE(ProcessEventsUntil([&] { return holder.DocumentsLoaded(); }));
    const TVordaDocList* before = holder.Docs();
    ASSERT_NE(before, nullptr);

    holder.StartLoad(second.Text(), "nnnn/jj", second.Base());
    ASSERT_TRUE(ProcessEventsUntil([&] { return holder.DocumentsLoaded(); }));
    // A folder without a document table leaves the earlier list in place, down to the same
    // pointer.
    EXPECT_EQ(holder.Docs(), before);

    holder.ReleaseDocs();
    EXPECT_EQ(holder.Docs(), nullptr);
}

TEST(VordaDocsHolder, ASynchronousLoadForTheCommandLine)
{
    TErpDir dir(Documents({"PO00001", "UO00815"}));
    TVordaDocsHolder holder;
    // An empty return means success, and the list is set at once without any event processing.
    EXPECT_EQ(holder.LoadNow(dir.Text(), "nnnn/jj", dir.Base()), "");
    EXPECT_TRUE(holder.DocumentsLoaded());
    ASSERT_NE(holder.Docs(), nullptr);
    EXPECT_EQ(holder.Docs()->Count(), 2);

    // A folder without the table yields the message naming the missing file, and the list read
    // before keeps its two documents.
    EXPECT_EQ(holder.LoadNow("C:\\ERP", "nnnn/jj", dir.Base()),
              "Kann Datei C:\\ERP\\DATEN\\DOKUMENT.DBF nicht finden!");
    EXPECT_EQ(holder.Docs()->Count(), 2);
}

TEST(VordaDocsHolder, ShutdownWaitsForEveryLoader)
{
    TErpDir big(Documents({}, 60000));
    TVordaDocsHolder holder;
    for (int i = 0; i < 3; ++i)
        holder.StartLoad(big.Text(), "nnnn/jj", big.Base());
    // Superseded loaders still count as running until Shutdown; the second Shutdown checks that
    // calling it again with none left is harmless.
    EXPECT_EQ(holder.RunningLoaders(), 3);
    holder.Shutdown();
    EXPECT_EQ(holder.RunningLoaders(), 0);
    holder.Shutdown();
}

TEST(VordaDocsHolder, LoadVordaDataStartsTheDocumentLoad)
{
    TErpFixture fx = Documents({"PO01234"});
    fx.Personal = {{"1", "Anna", false}};
    TErpDir dir(fx);
    TVordaDocsHolder holder;
    TRecordingDialogs ui;
    // The master data comes back at once (the personnel name is there immediately), while the
    // document list arrives later through the holder.
    TzeMasterData data = LoadVordaData(dir.Text(), "nnn/jj", &holder, ui, dir.Base());

    EXPECT_EQ(data.PersonalName(1), "Anna");
    ASSERT_TRUE(ProcessEventsUntil([&] { return holder.DocumentsLoaded(); }));
    ASSERT_NE(holder.Docs(), nullptr);
    EXPECT_EQ(holder.Docs()->FindByName("PO01234")->Projektnummer, "P234/14");
}

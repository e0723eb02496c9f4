// Where the Configuration dialog opens and how small it can be: geometry of its
// widgets on forms built as the program builds them.
#include "FormsFixture.h"

#include "TLimitsPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

class DialogLayout : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        create();
        frmMain->StartTimerTimer();
        d = frmConfiguration;
    }

    TfrmConfiguration *d = nullptr;
};

// A 1366x768 screen leaves about 700 pixels below a panel bar and the title bar.
TEST_F(DialogLayout, TheDialogAndEveryPageFitASmallScreenAtTheirMinimumSize)
{
    const QSize small(1366, 700);
    d->show();
    const auto fits = [&](const QWidget *w) {
        const QSize hint = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(hint.width(), small.width()) << w->objectName().toStdString();
        EXPECT_LE(hint.height(), small.height()) << w->objectName().toStdString();
    };
    fits(d);
    for (const QTabWidget *pages : d->findChildren<QTabWidget *>()) {
        for (int i = 0; i < pages->count(); ++i) {
            SCOPED_TRACE(pages->tabText(i).toStdString());
            fits(pages->widget(i));
        }
    }
}

// At the dialog's first size every column of the limits grid shows whole,
// its title too, with no scrolling sideways.
TEST_F(DialogLayout, EveryColumnOfTheLimitsGridShowsAtTheDefaultSize)
{
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    d->PageControl->setCurrentWidget(d->PanelTabSheet);
    d->PanelPageControl->setCurrentWidget(d->LimitsTabSheet);
    QApplication::processEvents();
    QTableWidget *grid = d->LimitsPage->LimitsGrid;
    const QHeaderView *header = grid->horizontalHeader();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(header->length(), grid->viewport()->width());
    for (int column = 0; column < grid->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(header->isSectionHidden(column));
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
}

} // namespace

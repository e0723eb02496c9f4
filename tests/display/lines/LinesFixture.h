#pragma once
// The forms as the program builds them, with the defaults applied as a start
// without a configuration file does, and helpers that act as the user would.

#include "FormsFixture.h"

#include "ArxXInifile.h"
#include "GridText.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <utility>

class LinesFixture : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        create();
        // What the start timer does: the missing file leaves the defaults (three lines).
        frmMain->StartTimerTimer();
    }

    void TearDown() override
    {
        FormsFixture::TearDown();
        QLocale::setDefault(FSavedLocale);
    }

    TfrmConfiguration *dialog() const { return frmConfiguration; }
    TfrmMain *mainWindow() const { return frmMain; }

    // The value display controls of the lines that exist, top down.
    QList<TNumira *> lines() const
    {
        QList<TNumira *> out;
        for (int i = 0; i < frmMain->LineCount(); ++i)
            out.append(frmMain->LinePanels()[i]->NX);
        return out;
    }

    TNumira *line(int n) const { return frmMain->LinePanels()[n - 1]->NX; }

    QList<QRect> lineGeometries() const
    {
        QList<QRect> out;
        for (int i = 0; i < frmMain->LineCount(); ++i)
            out.append(frmMain->LinePanels()[i]->geometry());
        return out;
    }

    // Arrow presses on an up-down.
    static void press(TUpDown *upDown, int times)
    {
        for (int i = 0; i < std::abs(times); ++i)
            upDown->stepBy(times > 0 ? 1 : -1);
    }

    // The user sets the number of lines with the arrows.
    void setLineCount(int n) const
    {
        const int now = dialog()->NoOfLinesUpDown->Position().value_or(0);
        press(dialog()->NoOfLinesUpDown, n - now);
    }

    // Items put into the captions grid, then the grid's change event as after a user edit.
    void editCaptions(const QList<std::pair<QString, QString>> &items)
    {
        for (const auto &[caption, dimension] : items)
            dialog()->CaptionsTabulon->SetValueOf(caption, dimension);
        Q_EMIT dialog()->CaptionsTabulon->OnItemChange();
    }

    void replaceCaptions(const QList<std::pair<QString, QString>> &items)
    {
        dialog()->CaptionsTabulon->setConfigXML(gridText(items));
        Q_EMIT dialog()->CaptionsTabulon->OnItemChange();
    }

    void editFormat(const QString &caption, const QString &format)
    {
        dialog()->FormatStringsTabulon->SetValueOf(caption, format);
        Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();
    }

    // Shows the main window and sizes it so that MainPanel is width pixels wide.
    bool showWithMainPanelWidth(int width) const
    {
        frmMain->show();
        if (!QTest::qWaitForWindowExposed(frmMain))
            return false;
        frmMain->resize(frmMain->width() + width - frmMain->MainPanel->width(), frmMain->height());
        return QTest::qWaitFor([&] { return frmMain->MainPanel->width() == width; }, 5000);
    }

private:
    QLocale FSavedLocale;
};

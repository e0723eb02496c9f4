#pragma once
// Builds the four forms exactly as the program entry does, with message boxes
// answered by the test.

#include "ConfigurationDocument.h"
#include "ButtonPanelView.h"
#include "MessageBoxes.h"
#include "PanelSession.h"
#include "Program.h"
#include "QtPrinters.h"
#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TfrmMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

class FormsFixture : public ::testing::Test
{
protected:
    struct Shown
    {
        MessageBoxes::Request request;
        bool mainVisible;
        bool dialogExists;
    };

    void SetUp() override
    {
        // The forms as they stand when the box comes, also while they are being created.
        MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
            const TfrmMain *m = forms.main() ? forms.main() : frmMain;
            const bool dialog = forms.configuration() || frmConfiguration;
            shown.append({r, m && m->isVisible(), dialog});
            return answer;
        });
    }

    void TearDown() override
    {
        DestroyForms();
        MessageBoxes::setHandler(nullptr);
    }

    // Without arguments: a configuration file in a fresh folder, not there yet.
    void create(std::optional<QStringList> arguments = std::nullopt)
    {
        forms.create(arguments.value_or(QStringList{panelFile()}));
        frmMain = forms.main();
        frmAbout = forms.about();
        frmConfiguration = forms.configuration();
        frmHack = forms.hack();
    }

    // Deletes the forms in the program's order; those a test built by hand (the
    // main window and the dialog) go the same way.
    void DestroyForms()
    {
        if (forms.main()) {
            forms.destroy();
        } else {
            if (frmMain)
                frmMain->setForms(nullptr, nullptr, nullptr);
            delete frmConfiguration;
            delete frmMain;
            handBuilt.reset();
        }
        frmMain = nullptr;
        frmAbout = nullptr;
        frmConfiguration = nullptr;
        frmHack = nullptr;
    }

    QString panelFile() const { return folder.filePath(QStringLiteral("panel.arx")); }

    // The panel's file holds bytes; the forms are built on it and started as the
    // program starts them.
    void startWith(const QByteArray &bytes)
    {
        QFile f(panelFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        create();
        frmMain->StartTimerTimer();
        QCoreApplication::processEvents();
    }

    // The panel's file as a save writes it now.
    QByteArray saveNow()
    {
        frmMain->BuildConfiguration();
        EXPECT_TRUE(frmMain->WriteConfigurationFile());
        return panelBytes();
    }

    QByteArray panelBytes() const
    {
        QFile f(panelFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir folder;

    Forms forms;
    // The session of forms a test builds by hand.
    std::unique_ptr<PanelSession> handBuilt;
    // The forms after create(), null before it and after DestroyForms().
    TfrmMain *frmMain = nullptr;
    TfrmAbout *frmAbout = nullptr;
    TfrmConfiguration *frmConfiguration = nullptr;
    TfrmHack *frmHack = nullptr;

    QList<Shown> shown;
    MessageBoxes::Answer answer = MessageBoxes::Answer::Yes;
};

#pragma once
// Builds the four forms exactly as the program entry does, with message boxes
// answered by the test.

#include "MessageBoxes.h"
#include "Program.h"
#include "QtPrinters.h"
#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TfrmMain.h"

#include <gtest/gtest.h>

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
        MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
            shown.append({r, frmMain && frmMain->isVisible(), frmConfiguration != nullptr});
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
        CreateForms(arguments.value_or(QStringList{panelFile()}));
    }

    QString panelFile() const { return folder.filePath(QStringLiteral("panel.arx")); }

    QTemporaryDir folder;

    QList<Shown> shown;
    MessageBoxes::Answer answer = MessageBoxes::Answer::Yes;
};

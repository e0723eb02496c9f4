#include "HeadlessPanel.h"

#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "Recorder.h"
#include "TNexoCmdProtocol5X.h"

#include <QCoreApplication>

#include <cstdio>

HeadlessPanel::HeadlessPanel(const QStringList &files, QObject *parent)
    : QObject(parent)
    , FFiles(files)
{
    PanelModel &model = FSession.model();
    connect(&FSession.document(), &ConfigurationDocument::problemReported, this, &HeadlessPanel::tell);
    // No window to show or hide: the panel answers as one that is shown.
    model.setWindowVisible(true);
    connect(&model, &PanelModel::showRequested, &model, &PanelModel::setWindowVisible);
    // Queued, as a click comes: the press runs on its own turn, after the bridge's batch.
    connect(&FSession.mqtt(), &MqttBridge::pressRequested, this, &HeadlessPanel::press, Qt::QueuedConnection);
    // Before the file is read: the recorder's section is one of those it loads.
    FSession.attach(std::make_unique<Recorder>(FSession));
}

void HeadlessPanel::tell(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::fflush(stderr);
}

void HeadlessPanel::start()
{
    ConfigurationDocument &file = FSession.document();
    if (FFiles.isEmpty()) {
        tell(tr("No configuration file is defined"));
    } else {
        file.setFileName(FFiles.first());
        try {
            file.load();
            file.applySections();
            applyConfiguration();
        } catch (const std::exception &e) {
            tell(QString::fromUtf8(e.what()));
        }
    }
    FStartedUp = true;
    // The listener opens only now, with the file's protocol settings (or the
    // defaults, without a file): a port it never uses is never taken from another panel.
    try {
        FSession.protocol().start();
    } catch (const std::exception &e) {
        tell(QString::fromUtf8(e.what()));
    }
}

void HeadlessPanel::applyConfiguration()
{
    const PanelSession::Problems problems = FSession.applyConfiguration();
    for (const QString &text : FSession.refuseProblems(problems))
        tell(text);
}

void HeadlessPanel::reload()
{
    // Before the start-up sequence there is nothing to reload: it reads the file itself.
    if (!FStartedUp || FStopped)
        return;
    ConfigurationDocument &file = FSession.document();
    const ConfigurationDocument::Reload reload =
        file.reload([this] { FSession.document().build(FSession.collectSettings()); }, [this] { applyConfiguration(); });
    FSession.logFileEvent(!reload.reloaded, reload.text);
    if (!reload.reloaded)
        tell(reload.text);
}

void HeadlessPanel::stop()
{
    if (FStopped)
        return;
    FStopped = true;
    // A file that was never loaded, or could not be read or used in full, is left
    // alone: writing the defaults over it would lose the user's configuration.
    const ConfigurationDocument &file = FSession.document();
    if (FStartedUp && FSession.model().settings().AutoSave && !file.fileName().isEmpty() && !file.rejected())
        FSession.saveAtClose(FSession.collectSettings());
    QCoreApplication::quit();
}

void HeadlessPanel::press(int number)
{
    // A blank button is inert, and one without a command sends nothing; with
    // nobody to ask, a button that asks first sends as if the user said yes.
    const PanelModel &model = FSession.model();
    if (number < 1 || number > model.buttonCount())
        return;
    const PanelButton &button = model.button(number - 1);
    if (button.Caption.isEmpty() || button.Command.isEmpty())
        return;
    try {
        FSession.deliverButton(number, button.Command, {});
    } catch (const std::exception &) {
        // The control's event log has the packet that could not be sent.
    }
}

#include "Forms.h"

#include "PanelSession.h"
#include "Recorder.h"
#include "TfrmAbout.h"
#include "TfrmConfiguration.h"
#include "TfrmHack.h"
#include "TfrmMain.h"
#include "WebView.h"

namespace {

// The main window a termination signal closes. A signal handler reaches nothing
// it is not handed, so this one pointer stays outside the forms' wiring: the
// Forms object sets it when it creates the main window and clears it before
// deleting it.
TfrmMain *currentMain = nullptr;

} // namespace

Forms::Forms() = default;

Forms::~Forms()
{
    destroy();
}

void Forms::create(const QStringList &arguments)
{
    destroy();
    // The program's resources live in a static library, which registers them only when asked.
    Q_INIT_RESOURCE(orvane);
    FSession = std::make_unique<PanelSession>();
    // The recorder, a part of the session: it records once the file is applied, when it is on.
    auto recorder = std::make_unique<Recorder>(*FSession);
    Recorder *record = recorder.get();
    FSession->attach(std::move(recorder));
    FMain = new TfrmMain(*FSession, arguments);
    FMain->setRecorder(record);
    // The browser view, gone with the main window before the session; it opens once the control starts.
    auto *web = new WebView(*FSession, FMain);
    currentMain = FMain;
    FMain->FormCreate();
    FAbout = new TfrmAbout(FMain);
    FConfiguration = new TfrmConfiguration(*FSession, FMain);
    FConfiguration->setWebView(web);
    FConfiguration->setRecorder(record);
    FMain->setForms(FAbout, FConfiguration, nullptr);
    FConfiguration->FormCreate();
    FHack = new TfrmHack(FMain);
    FMain->setForms(FAbout, FConfiguration, FHack);
}

void Forms::destroy()
{
    // Unwired first: what the main window does while the others go reaches none of them.
    if (FMain)
        FMain->setForms(nullptr, nullptr, nullptr);
    delete FHack;
    FHack = nullptr;
    delete FConfiguration;
    FConfiguration = nullptr;
    delete FAbout;
    FAbout = nullptr;
    if (currentMain == FMain)
        currentMain = nullptr;
    delete FMain;
    FMain = nullptr;
    FSession.reset();
}

TfrmMain *Forms::signalTarget()
{
    return currentMain;
}

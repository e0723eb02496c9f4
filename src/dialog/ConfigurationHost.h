#pragma once
// What the Configuration dialog needs of the window it configures, and no more:
// the main window implements it, so the dialog does not depend on the main window.

class ButtonPanelView;
class LinesView;
class QLabel;
class QString;
class QWidget;

class ConfigurationHost
{
public:
    // The window itself: the dialog opens beside it, its boxes sit over it, and
    // the window options (topmost, border, title) apply to it.
    virtual QWidget *hostWindow() = 0;
    // The views of the value lines and of the command buttons.
    virtual LinesView *lines() const = 0;
    virtual ButtonPanelView *buttons() const = 0;
    // The title as it shows, for the font dialog's sample.
    virtual const QLabel *titleLabel() const = 0;
    // True once the start-up sequence has applied the configuration file.
    virtual bool startedUp() const = 0;

    // Places the title area and the lines for the model's settings.
    virtual void LayoutLines() = 0;
    // The model's line count to the NoOfLines setting, reporting what could not be used.
    virtual void AdjustLineCount() = 0;
    // The store applied to the model, the dialog's controls and the window.
    virtual void ApplyConfiguration() = 0;
    // The store built from the current state; raises when it cannot be.
    virtual void BuildConfiguration() = 0;
    // False when the store could not be written whole.
    virtual bool WriteConfigurationFile() = 0;
    // Empties the store, loads the panel's file and applies it.
    virtual void LoadAndApplyConfigurationFile() = 0;
    // False when the panel must not be replaced by next (the user keeps it, or a save failed).
    virtual bool saveBeforeLoad(const QString &next) = 0;
    // A load or save failure shown to the user.
    virtual void reportFileError(const QString &text) = 0;

protected:
    ~ConfigurationHost() = default;
};
